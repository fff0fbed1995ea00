#include "device/results/ResultListExport.h"

#include "device/results/ResultExport.h"
#include "device/shell/window/CReportList.h"
#include "device/shell/window/CToolWindow.h"
#include "device/shell/window/CommandIds.h"
#include "common/ui/UserDialogs.h"
#include "platform/base/ThreadName.h"
#include "platform/system/ReplacingFile.h"

#include <QAction>
#include <QMenu>
#include <QRadioButton>

#include <algorithm>
#include <fstream>
#include <optional>

namespace {

// Rows appended in one turn of the window's event loop: well inside a frame.
constexpr std::size_t kRowsPerSlice = 1000;
constexpr char kCaption[] = "sondel";

RunSettings& runSettings()
{
    static RunSettings settings;
    return settings;
}

// The protocol a protocol statistic shows: its checked radio button's text ("IP" gives "ip").
std::string shownProtocol(QWidget& window)
{
    for (const QRadioButton* radio : window.findChildren<QRadioButton*>()) {
        if (radio->isChecked() && radio->window() == &window)
            return radio->text().toLower().toStdString();
    }
    return {};
}

// The file takes its place only once whole and on the disk, so a failed export leaves what was there.
bool writeWhole(const std::string& path, const std::string& text)
{
    platform::ReplacingFile file(path);
    return file.write(text) && file.commit();
}

// The whole file, or nothing when it cannot be opened or a read fails part-way (a folder, an I/O
// error): a file cut short is no file of fewer rows.
std::optional<std::string> readWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string text;
    char buffer[64 * 1024];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (in.bad() || !in.eof())
        return std::nullopt;
    return text;
}

void exportList(CToolWindow& window, CReportList& list, ResultFileKind kind, ResultListTransfer::Format format)
{
    const bool csv = format == ResultListTransfer::Format::Csv;
    const FileDialogRequest request{csv ? "CSV Files (*.csv)|*.csv||" : "JSON Lines Files (*.jsonl)|*.jsonl||",
                                    csv ? "csv" : "jsonl", csv ? "*.csv" : "*.jsonl"};
    const std::optional<std::string> path = userDialogs().saveFile(request);
    if (!path)
        return;
    std::vector<std::pair<std::string, std::string>> settings;
    if (!csv && runSettings())
        settings = runSettings()(window);
    new ResultListTransfer(list, *path, kind, format, std::move(settings),
                           kind == ResultFileKind::ProtocolStatistic ? shownProtocol(window) : std::string());
}

void importList(CReportList& list, ResultFileKind kind)
{
    const std::optional<std::string> path =
        userDialogs().openFile({"CSV or JSON Lines Files (*.csv *.jsonl)|*.csv;*.jsonl||", "csv", "*.csv"});
    if (!path)
        return;
    list.deleteAllRows();
    new ResultListTransfer(list, *path, kind);
}

QAction* entry(QMenu& menu, const char* text, int commandId)
{
    QAction* action = menu.addAction(QString::fromLatin1(text));
    action->setProperty("commandId", commandId);
    return action;
}

} // namespace

void setRunSettings(RunSettings settings)
{
    runSettings() = std::move(settings);
}

void offerExportAndImport(CToolWindow& window, CReportList& list, ResultFileKind kind)
{
    QMenu& menu = *window.fileMenu();
    using Format = ResultListTransfer::Format;
    QObject::connect(entry(menu, "Export CSV...", CommandId::Export), &QAction::triggered, &list,
                     [&window, &list, kind] { exportList(window, list, kind, Format::Csv); });
    QObject::connect(entry(menu, "Export JSON...", CommandId::ExportJson), &QAction::triggered, &list,
                     [&window, &list, kind] { exportList(window, list, kind, Format::JsonLines); });
    QObject::connect(entry(menu, "Import...", CommandId::Import), &QAction::triggered, &list,
                     [&list, kind] { importList(list, kind); });
}

ResultListTransfer::ResultListTransfer(CReportList& list, std::string path, ResultFileKind kind, Format format,
                                       std::vector<std::pair<std::string, std::string>> settings, std::string protocol)
    : QObject(&list),
      list_(list),
      path_(std::move(path)),
      kind_(kind),
      format_(format),
      settings_(std::move(settings)),
      protocol_(std::move(protocol))
{
    setObjectName(QStringLiteral("resultListTransfer"));
    write();
}

void ResultListTransfer::write()
{
    // The rows as they stand now, taken at once (a shown row's texts are shared, not copied): a
    // run or a Load changing the list while the file is written changes nothing of it.
    worker_ = std::thread([this, rows = list_.rowsSnapshot(), columns = list_.columnCount()] {
        // The window's texts as the user sees them, in UTF-8: the import gives back these very texts.
        std::vector<ResultRow> texts;
        texts.reserve(rows.size());
        for (const PackedRowTexts& row : rows) {
            if (stop_.load())
                return;
            ResultRow columnTexts;
            columnTexts.reserve(static_cast<std::size_t>(std::max(columns, 0)));
            for (int column = 0; column < columns; ++column)
                columnTexts.push_back(row.text(column).toStdString());
            texts.push_back(std::move(columnTexts));
        }
        const std::string text = format_ == Format::Csv ? ResultExport::csv(kind_, texts, protocol_)
                                                        : ResultExport::jsonLines(kind_, texts, settings_, protocol_);
        const bool ok = !stop_.load() && writeWhole(path_, text);
        QMetaObject::invokeMethod(this, [this, ok] { end(ok, "The file cannot be written."); }, Qt::QueuedConnection);
    });
    platform::nameThread(worker_, "sondel-export");
}

ResultListTransfer::ResultListTransfer(CReportList& list, std::string path, ResultFileKind kind)
    : QObject(&list), list_(list), kind_(kind)
{
    setObjectName(QStringLiteral("resultListTransfer"));
    connect(&list, &CReportList::allRowsDeleted, this, [this] {
        stop();
        deleteLater();
    });
    worker_ = std::thread([this, path = std::move(path), kind] {
        const std::optional<std::string> text = readWhole(path);
        std::string error;
        const std::optional<std::vector<ResultRow>> rows = text ? ResultExport::importRows(kind, *text, &error)
                                                                : std::nullopt;
        if (!rows) {
            const std::string failure = text ? "The file holds no rows of this list: " + error + "." : "The file cannot be read.";
            QMetaObject::invokeMethod(this, [this, failure] { end(false, failure); }, Qt::QueuedConnection);
            return;
        }
        imported_.reserve(rows->size());
        for (const ResultRow& row : *rows) {
            if (stop_.load())
                return;
            QStringList columns;
            for (const std::string& column : row)
                columns << QString::fromStdString(column);
            imported_.push_back(std::move(columns));
        }
        QMetaObject::invokeMethod(this, [this] { appendNextSlice(); }, Qt::QueuedConnection);
    });
    platform::nameThread(worker_, "sondel-import");
}

ResultListTransfer::~ResultListTransfer()
{
    stop();
}

const ResultListTransfer* ResultListTransfer::of(const CReportList& list)
{
    return list.findChild<const ResultListTransfer*>(QStringLiteral("resultListTransfer"), Qt::FindDirectChildrenOnly);
}

void ResultListTransfer::stop()
{
    stop_.store(true);
    if (worker_.joinable())
        worker_.join();
}

void ResultListTransfer::appendNextSlice()
{
    if (stop_.load())
        return;
    const std::size_t last = std::min(imported_.size(), appended_ + kRowsPerSlice);
    int row = -1;
    for (; appended_ < last; ++appended_)
        row = list_.insertRow(list_.rowCount(), imported_[appended_]);
    if (row >= 0)
        list_.revealRow(row);
    if (appended_ < imported_.size())
        QMetaObject::invokeMethod(this, [this] { appendNextSlice(); }, Qt::QueuedConnection);
    else
        end(true, {});
}

void ResultListTransfer::end(bool ok, const std::string& failure)
{
    if (!ok && !failure.empty())
        userDialogs().message(failure, kCaption, MessageIcon::Error);
    emit finished(ok);
    deleteLater();
}
