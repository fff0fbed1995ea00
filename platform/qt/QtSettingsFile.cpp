#include "platform/qt/QtSettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryFile>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace platform {
namespace {

// The mark of a settings file of this program, and the count of its entries beside it: a file
// cut short at a line's end still parses, but it no longer holds the count it says.
const QString kFormatKey = QStringLiteral("format");
const QString kFormat = QStringLiteral("sondel settings 1");
const QString kEntriesKey = QStringLiteral("entries");

QString toQt(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

QtSettingsFile::QtSettingsFile(std::string path, Notice notice) : path_(std::move(path)), notice_(std::move(notice))
{
    read();
}

std::string QtSettingsFile::defaultPath()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string folder;
    if (config != nullptr && *config == '/')
        folder = config;
    else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        folder = std::string(home) + "/.config";
    else
        folder = ".config";
    return folder + "/sondel/sondel.conf";
}

void QtSettingsFile::tell(const std::string& text) const
{
    if (notice_)
        notice_(text);
    else
        std::fprintf(stderr, "sondel: %s\n", text.c_str());
}

void QtSettingsFile::read()
{
    const QString path = toQt(path_);
    QFile file(path);
    if (!file.exists()) {
        state_ = State::Missing;
        tell("no settings in " + path_ + " yet: starting with the defaults");
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        state_ = State::Unreadable;
        tell("the settings file " + path_ + " cannot be read: starting with the defaults");
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    const auto refuse = [this](State state, const std::string& why) {
        state_ = state;
        values_.clear();
        tell("the settings file " + path_ + " " + why + ": starting with the defaults, the file stays until a setting changes");
    };
    // Every line this program writes ends in a line feed: one that does not was cut in the middle.
    if (bytes.isEmpty() || !bytes.endsWith('\n'))
        return refuse(State::CutShort, "is cut short");

    QSettings settings(path, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError || settings.value(kFormatKey).toString() != kFormat)
        return refuse(State::Foreign, "is not one of sondel's");
    int entries = 0;
    for (const QString& key : settings.allKeys()) {
        if (key == kFormatKey || key == kEntriesKey)
            continue;
        values_[key.toStdString()] = settings.value(key).toString().toStdString();
        ++entries;
    }
    bool counted = false;
    if (settings.value(kEntriesKey).toInt(&counted) != entries || !counted)
        return refuse(State::CutShort, "is cut short");
    state_ = State::Read;
}

std::optional<std::string> QtSettingsFile::value(const std::string& key) const
{
    const auto found = values_.find(key);
    if (found == values_.end())
        return std::nullopt;
    return found->second;
}

std::vector<std::string> QtSettingsFile::keysIn(const std::string& group) const
{
    std::vector<std::string> keys;
    const std::string prefix = group + "/";
    for (auto at = values_.lower_bound(prefix); at != values_.end() && at->first.compare(0, prefix.size(), prefix) == 0; ++at)
        keys.push_back(at->first);
    return keys;
}

void QtSettingsFile::change(const std::vector<Change>& changes)
{
    bool changed = false;
    for (const auto& [key, value] : changes) {
        const auto found = values_.find(key);
        if (value) {
            if (found != values_.end() && found->second == *value)
                continue;
            values_[key] = *value;
            changed = true;
        } else if (found != values_.end()) {
            values_.erase(found);
            changed = true;
        }
    }
    if (changed)
        write();
}

bool QtSettingsFile::write()
{
    const QString path = toQt(path_);
    const QFileInfo info(path);
    // A file the user made read-only is one they want kept as it is; renaming over it would
    // succeed all the same, since only the folder's permission counts for that. The owner's bit
    // decides, not access(), which lets root write anything.
    if (info.exists() && (!info.isWritable() || !(info.permissions() & QFileDevice::WriteOwner))) {
        if (!std::exchange(toldReadOnly_, true))
            tell("the settings file " + path_ + " is read-only: changes are not kept");
        return false;
    }
    if (!QDir().mkpath(info.absolutePath())) {
        tell("the settings folder of " + path_ + " cannot be made: changes are not kept");
        return false;
    }
    // QSettings of Qt 6.4 itself writes through QSaveFile, but it merges what it writes with what
    // the file holds; writing a new file and renaming it keeps a foreign or cut file out of it.
    QTemporaryFile fresh(info.absolutePath() + QStringLiteral("/.sondel.conf-XXXXXX"));
    if (!fresh.open()) {
        tell("the settings file " + path_ + " cannot be written: changes are not kept");
        return false;
    }
    fresh.close();
    {
        QSettings settings(fresh.fileName(), QSettings::IniFormat);
        settings.clear();
        settings.setValue(kFormatKey, kFormat);
        settings.setValue(kEntriesKey, static_cast<int>(values_.size()));
        for (const auto& [key, value] : values_)
            settings.setValue(toQt(key), toQt(value));
        settings.sync();
        if (settings.status() != QSettings::NoError) {
            tell("the settings file " + path_ + " cannot be written: changes are not kept");
            return false;
        }
    }
    if (std::rename(QFile::encodeName(fresh.fileName()).constData(), QFile::encodeName(path).constData()) != 0) {
        tell("the settings file " + path_ + " cannot be replaced: changes are not kept");
        return false;
    }
    fresh.setAutoRemove(false);
    state_ = State::Read;
    return true;
}

} // namespace platform
