#include "device/icmp/CTraceRouteView.h"

#include "device/icmp/CRoundTripGraph.h"
#include "device/icmp/ProbeTargets.h"
#include "device/icmp/TraceRouteThreadProc.h"
#include "device/results/ResultListCommands.h"
#include "device/results/ResultListExport.h"
#include "device/shell/window/CReportList.h"
#include "device/shell/window/CommandIds.h"
#include "common/text/qt/QtText.h"
#include "common/ui/UserDialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QTabWidget>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

CTraceRouteView::CTraceRouteView(QWidget* parent)
    : CProbeToolWindow(kTemplateId, parent),
      host_(makeEdit(kHostId)),
      maxHops_(makeEdit(kMaxHopsId, QStringLiteral("30"), EditKind::DigitsOnly)),
      roundsField_(makeEdit(kRoundsId, QStringLiteral("1"), EditKind::DigitsOnly)),
      untilStop_(new QCheckBox(QStringLiteral("until Stop"), this)),
      list_(new CReportList(kListId, this)),
      pages_(new QTabWidget(this)),
      hopChoice_(new QComboBox(this)),
      hopGraph_(new CRoundTripGraph(kHopGraphId, this)),
      job_(std::make_shared<TraceJob>())
{
    setWindowTitle(QStringLiteral("Trace Route"));
    loadListToolbar();

    QPushButton* start = makeButton(kStartId, QStringLiteral("Start"), true);
    QPushButton* stop = makeButton(kStopId, QStringLiteral("Stop"));

    // The prompt is wider than the handheld's screen at some fonts: it wraps rather than
    // widening the window.
    auto* prompt = new QLabel(QStringLiteral("Enter HostName or IP Address:"), this);
    prompt->setWordWrap(true);
    body()->addWidget(prompt);
    body()->addWidget(host_);
    auto* controls = new QHBoxLayout;
    controls->addWidget(new QLabel(QStringLiteral("Max Hops"), this));
    controls->addWidget(maxHops_, 1);
    controls->addWidget(stop);
    controls->addWidget(start);
    body()->addLayout(controls);
    auto* repeat = new QHBoxLayout;
    repeat->addWidget(new QLabel(QStringLiteral("Rounds"), this));
    repeat->addWidget(roundsField_, 1);
    untilStop_->setProperty("controlId", kUntilStopId);
    repeat->addWidget(untilStop_);
    body()->addLayout(repeat);

    // The list stays as it is; a graph of one hop over the rounds is the page beside it.
    auto* graphPage = new QWidget(this);
    auto* graphLayout = new QVBoxLayout(graphPage);
    graphLayout->setContentsMargins(0, 2, 0, 0);
    auto* hopRow = new QHBoxLayout;
    hopRow->addWidget(new QLabel(QStringLiteral("Hop"), graphPage));
    hopChoice_->setProperty("controlId", kHopChoiceId);
    hopRow->addWidget(hopChoice_, 1);
    graphLayout->addLayout(hopRow);
    graphLayout->addWidget(hopGraph_, 1);
    pages_->setProperty("controlId", kPagesId);
    pages_->setDocumentMode(true);
    pages_->addTab(list_, QStringLiteral("List"));
    pages_->addTab(graphPage, QStringLiteral("Graph"));
    body()->addWidget(pages_, 1);

    showColumnsFor(false);
    // A list of the other form (a run's, a loaded file's) shows its own columns: a hop table's
    // second column is a loss in percent, which no round trip of one round's rows ends in.
    connect(list_, &CReportList::rowInserted, this, [this](int row) {
        if (row != 0)
            return;
        const bool rounds = list_->rowTexts(0).value(1).endsWith(QLatin1Char('%'));
        if (rounds != showsRounds_)
            showColumnsFor(rounds);
    });
    connect(hopChoice_, &QComboBox::currentIndexChanged, this, [this] { showChosenHop(); });

    connect(commandAction(CommandId::Load), &QAction::triggered, list_,
            [this] { loadResultListInto(*list_, ResultFileKind::TraceRoute); });
    connect(commandAction(CommandId::Save), &QAction::triggered, this, [this] { save(); });
    offerExportAndImport(*this, *list_, ResultFileKind::TraceRoute);
    wireRunButtons(start, stop, [this] { onStart(); });
    offerHostOnDoubleClick(list_, [](const QStringList& row) {
        // A hop table names its hop's nodes last, the first one seen first.
        const QString host = row.size() > 3 ? row.value(row.size() - 1).section(QLatin1String(kHostSeparator), 0, 0)
                                            : row.value(2);
        return QString::fromStdString(traceRowHost(host.toStdString()));
    });

    netUtil_.Options() = EchoOptions{};
}

void CTraceRouteView::onStart()
{
    if (run().isRunning())
        return;
    auto job = std::make_shared<TraceJob>();
    job->hostText = host_->text().toStdString();
    job->maxHops = leadingInt(maxHops_->text().toStdString());
    // An empty or 0 count of rounds is the one round the window has always traced.
    job->rounds = std::max(1, leadingInt(roundsField_->text().toStdString()));
    job->untilStop = untilStop_->isChecked();
    list_->deleteAllRows();
    rounds_.clear();
    hopChoice_->clear();
    hopGraph_->setHistory(nullptr);
    showColumnsFor(job->rounds > 1 || job->untilStop);
    job->netUtil = &netUtil_;
    job_ = job;
    const ProbeLimits limits = probeLimitsFromSettings(kTraceMostHopsInFlight, kTraceMostHopsInFlight, kTraceHopInterval);
    startRun(job, [&record = *job, limits] { TraceRouteThreadProc(record, limits); });
}

int CTraceRouteView::onProbeStep(int)
{
    const TraceJob& job = *job_;
    if (job.probe.failure) {
        CNetUtil::TellUser(*job.probe.failure);
        abandonRun();
        return 1;
    }
    const int hop = job.hop.load();
    if (showsRounds_)
        showRound(job, hop);
    else
        showRow(list_, hop - 1, traceRowTexts(hop, job.probe.echoResult, job.probe.roundTripMs, job.hopHostText));
    return 0;
}

void CTraceRouteView::showRound(const TraceJob& job, int hop)
{
    // A hop that did not answer ("down") is a lost echo; one whose echo had no memory too.
    const bool answered = !job.probe.echoResult.empty() && job.probe.echoResult != "down";
    rounds_.add(hop, answered ? std::optional<std::uint32_t>(job.probe.roundTripMs) : std::nullopt, job.hopHostText);
    const std::vector<std::string> texts = rounds_.rowTexts(hop);
    if (list_->rowCount() < hop) {
        showRow(list_, hop - 1, texts);
    } else {
        for (std::size_t column = 1; column < texts.size(); ++column)
            list_->setCell(hop - 1, static_cast<int>(column), QString::fromStdString(texts[column]));
    }
    while (hopChoice_->count() < rounds_.hopCount())
        hopChoice_->addItem(QString::number(hopChoice_->count() + 1));
    if (hopChoice_->currentIndex() + 1 == hop)
        hopGraph_->historyChanged();
}

void CTraceRouteView::showChosenHop()
{
    const TraceRounds::Hop* chosen = rounds_.hop(hopChoice_->currentIndex() + 1);
    hopGraph_->setHistory(chosen ? &chosen->echoes : nullptr);
}

void CTraceRouteView::showColumnsFor(bool rounds)
{
    showsRounds_ = rounds;
    list_->setColumnCount(0);
    if (rounds) {
        QStringList headers;
        for (const std::string& column : TraceRounds::columns())
            headers << QString::fromStdString(column);
        // Each figure as wide as its header or its widest figure, the nodes as wide as one
        // round's host column.
        list_->addColumns(headers, [this, headers](int clientWidth) {
            const QFontMetrics metrics = list_->header()->fontMetrics();
            const int padding = metrics.averageCharWidth() + 4;
            // The widest figure most hops show: a loss of all, three-digit round trips.
            const QStringList widest{"1", "100.0%", "100", "000", "00.0", "000", "000", "00.0"};
            std::vector<int> widths;
            for (qsizetype column = 0; column + 1 < headers.size(); ++column)
                widths.push_back(std::max(metrics.horizontalAdvance(headers[column]),
                                          metrics.horizontalAdvance(widest.value(column))) + padding);
            widths.push_back(8 * (clientWidth / 4));
            return widths;
        });
        return;
    }
    // The host column is twice as wide as the list: names with their addresses are long.
    list_->addColumns({"count", "RTT ms", "Host"}, [](int clientWidth) {
        const int q = clientWidth / 4;
        return std::vector<int>{q / 2, q, 8 * q};
    });
}

void CTraceRouteView::save()
{
    if (!showsRounds_) {
        saveResultListOf(*list_, ResultFileKind::TraceRoute);
        return;
    }
    // The hop table under its mark, with the number of rounds its hops were sent in.
    const std::optional<std::string> path = userDialogs().saveFile(resultFileDialog(ResultFileKind::TraceRoute));
    if (!path)
        return;
    std::vector<ResultRow> rows{{kTraceRoundsMark, "0"}};
    int sent = 0;
    for (const QStringList& texts : list_->allRows()) {
        ResultRow row;
        for (const QString& text : texts)
            row.push_back(narrowToLowBytes(text));
        sent = std::max(sent, leadingInt(row.at(2)));
        rows.push_back(std::move(row));
    }
    rows.front()[1] = std::to_string(sent);
    saveResultList(*path, rows, ResultFileKind::TraceRoute);
}
