/*
 * Edits a set of SNMP settings in a form without touching the caller's copy. The constructor fills
 * the fields from the settings passed in, and settings() builds a new set from the fields for the
 * caller to read once the dialog is accepted. In between, enableForChoices follows the version and
 * level boxes and disables what does not apply. The combo boxes use enumerator values as their
 * indexes, so the name tables and the enums must share one order.
 */
#include "device/info/CMibSettingsDlg.h"

#include "device/shell/window/ScreenFit.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// N is deduced from the name table, so one function serves tables of different lengths.
template <std::size_t N>
QComboBox* choice(int controlId, const std::array<std::string_view, N>& names, int current, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setProperty("controlId", controlId);
    for (const std::string_view name : names)
        box->addItem(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
    box->setCurrentIndex(current);
    return box;
}

// The text is read as UTF-8 and settings() writes it back as UTF-8, so characters beyond ASCII
// survive the round trip.
QLineEdit* field(int controlId, const std::string& text, QWidget* parent, bool secret = false)
{
    auto* edit = new QLineEdit(QString::fromStdString(text), parent);
    edit->setProperty("controlId", controlId);
    // Only the display is masked: text() still returns the characters typed.
    if (secret)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}

// Overwrites what a field held before the field goes.
void clearSecret(QLineEdit* edit)
{
    edit->setText(QString(edit->text().size(), QLatin1Char(' ')));
    edit->clear();
}

} // namespace

CMibSettingsDlg::CMibSettingsDlg(const snmp::Settings& settings, QWidget* parent)
    : QDialog(parent),
      version_(choice(kVersionId, snmp::kVersionNames, static_cast<int>(settings.version), this)),
      user_(field(kUserId, settings.user.name, this)),
      level_(choice(kLevelId, snmp::kSecurityLevelNames, static_cast<int>(settings.user.level), this)),
      authProtocol_(choice(kAuthProtocolId, snmp::kAuthProtocolNames, static_cast<int>(settings.user.auth), this)),
      authPassphrase_(field(kAuthPassphraseId, settings.user.authPassphrase, this, true)),
      privProtocol_(choice(kPrivProtocolId, snmp::kPrivProtocolNames, static_cast<int>(settings.user.priv), this)),
      privPassphrase_(field(kPrivPassphraseId, settings.user.privPassphrase, this, true)),
      context_(field(kContextId, settings.user.contextName, this))
{
    setProperty("templateId", kTemplateId);
    setWindowTitle(QStringLiteral("SNMP Settings"));
    setModal(true);

    auto* form = new QFormLayout;
    // A field too wide to stand beside its label moves below it, which suits a narrow screen.
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    form->addRow(QStringLiteral("Version:"), version_);
    form->addRow(QStringLiteral("User:"), user_);
    form->addRow(QStringLiteral("Level:"), level_);
    form->addRow(QStringLiteral("Auth:"), authProtocol_);
    form->addRow(QStringLiteral("Auth pass:"), authPassphrase_);
    form->addRow(QStringLiteral("Privacy:"), privProtocol_);
    form->addRow(QStringLiteral("Priv pass:"), privPassphrase_);
    form->addRow(QStringLiteral("Context:"), context_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setProperty("controlId", kOkId);
    buttons->button(QDialogButtonBox::Cancel)->setProperty("controlId", kCancelId);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addWidget(buttons);

    // The protocol boxes are not watched, as no field's enabled state depends on them.
    for (QComboBox* box : {version_, level_})
        connect(box, &QComboBox::currentIndexChanged, this, [this] { enableForChoices(); });
    // The boxes got their values before the connections were made, so no signal has set the first
    // state.
    enableForChoices();
}

CMibSettingsDlg::~CMibSettingsDlg()
{
    // The edits still exist here: Qt deletes child widgets in the base class destructor, which
    // runs after this body.
    clearSecret(authPassphrase_);
    clearSecret(privPassphrase_);
}

// The user's fields count only in version 3, and each protocol only at a level that uses it.
void CMibSettingsDlg::enableForChoices()
{
    const bool v3 = version_->currentIndex() == static_cast<int>(snmp::Version::V3);
    const int level = level_->currentIndex();
    // The comparison needs the levels to rise up to AuthPriv. Version 3 at AuthNoPriv gives auth
    // true and priv false, so only the privacy pair is disabled; in another version both are false
    // whatever the level box shows.
    const bool auth = v3 && level >= static_cast<int>(snmp::SecurityLevel::AuthNoPriv);
    const bool priv = v3 && level == static_cast<int>(snmp::SecurityLevel::AuthPriv);
    // The list type is spelled out because the pointers are of different widget classes and no
    // common type would be deduced.
    for (QWidget* widget : std::initializer_list<QWidget*>{user_, level_, context_})
        widget->setEnabled(v3);
    authProtocol_->setEnabled(auth);
    authPassphrase_->setEnabled(auth);
    privProtocol_->setEnabled(priv);
    privPassphrase_->setEnabled(priv);
}

snmp::Settings CMibSettingsDlg::settings() const
{
    // Disabled fields are read as well, so a version 3 user stays in the settings while another
    // version is chosen.
    snmp::Settings settings;
    // currentIndex() is -1 when nothing is selected; std::max turns that into 0 instead of casting
    // a negative number to the enum.
    settings.version = static_cast<snmp::Version>(std::max(0, version_->currentIndex()));
    settings.user.name = user_->text().toStdString();
    settings.user.level = static_cast<snmp::SecurityLevel>(std::max(0, level_->currentIndex()));
    settings.user.auth = static_cast<snmp::AuthProtocol>(std::max(0, authProtocol_->currentIndex()));
    settings.user.priv = static_cast<snmp::PrivProtocol>(std::max(0, privProtocol_->currentIndex()));
    settings.user.authPassphrase = authPassphrase_->text().toStdString();
    settings.user.privPassphrase = privPassphrase_->text().toStdString();
    settings.user.contextName = context_->text().toStdString();
    return settings;
}

void CMibSettingsDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The limit is the size of the top-level window that holds the parent, not of the parent
    // widget itself. Without a parent the dialog keeps its own size.
    if (QWidget* owner = parentWidget())
        fitWithinScreen(*this, owner->window()->size());
}
