#include "common/ui/qt/QtUserDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QPushButton>
#include <QMessageBox>

namespace {

QWidget* dialogOwner()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

std::optional<std::string> runFileDialog(const FileDialogRequest& request, bool save)
{
    QFileDialog dialog(dialogOwner());
    dialog.setNameFilter(QtUserDialogs::qtFilter(request.filter));
    dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension));
    dialog.selectFile(QString::fromStdString(request.initialName));
    if (save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first().toStdString();
}

} // namespace

namespace {

QMessageBox::Icon qtIconOf(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Question: return QMessageBox::Question;
    case MessageIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

std::optional<std::size_t> QtUserDialogs::choose(const std::string& text, const std::string& caption,
                                                 MessageIcon icon, const std::vector<std::string>& choices)
{
    QMessageBox box(qtIconOf(icon), QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::NoButton, dialogOwner());
    box.setTextFormat(Qt::PlainText);
    std::vector<QPushButton*> buttons;
    for (const std::string& choice : choices)
        buttons.push_back(box.addButton(QString::fromStdString(choice), QMessageBox::ActionRole));
    box.exec();
    for (std::size_t at = 0; at < buttons.size(); ++at) {
        if (box.clickedButton() == buttons[at])
            return at;
    }
    return std::nullopt;
}

MessageAnswer QtUserDialogs::message(const std::string& text, const std::string& caption, MessageIcon icon,
                                     MessageButtons buttons)
{
    const QMessageBox::Icon qtIcon = qtIconOf(icon);
    const auto qtButtons = buttons == MessageButtons::YesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok;
    QMessageBox box(qtIcon, QString::fromStdString(caption), QString::fromStdString(text), qtButtons, dialogOwner());
    // Messages carry what servers, files and names say; none of it is markup to render.
    box.setTextFormat(Qt::PlainText);
    switch (box.exec()) {
    case QMessageBox::Ok: return MessageAnswer::Ok;
    case QMessageBox::Yes: return MessageAnswer::Yes;
    case QMessageBox::No: return MessageAnswer::No;
    default: return MessageAnswer::Cancel;
    }
}

std::optional<std::string> QtUserDialogs::openFile(const FileDialogRequest& request)
{
    return runFileDialog(request, false);
}

std::optional<std::string> QtUserDialogs::saveFile(const FileDialogRequest& request)
{
    return runFileDialog(request, true);
}

QString QtUserDialogs::qtFilter(const std::string& filter)
{
    const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        QString entry = parts[i];
        if (!entry.contains(QLatin1Char('(')))
            entry += QStringLiteral(" (%1)").arg(parts[i + 1]);
        filters << entry;
    }
    return filters.join(QStringLiteral(";;"));
}
