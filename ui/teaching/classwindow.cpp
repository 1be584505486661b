/*
 * Grades a folder of answers against one challenge and shows a sortable table with a row for each
 * answer. Grade hands copies of its input to a background job, a timer polls the job's counter for
 * the progress bar, and ShowGrading stores the result in answers_, from which FillTable builds the
 * rows. Each row's first cell keeps its index into answers_, so that sorting never breaks the
 * link. Selecting rows runs those answers again and draws them as ghosts on the trend; export and
 * feedback write files from the same answers_. SetBusy derives the buttons' state from these
 * members and follows each change of them.
 */
#include "ui/teaching/classwindow.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

#include "activity/activity.h"
#include "activity/livesession.h"
#include "core/figures.h"
#include "core/ghost.h"
#include "core/numbertext.h"
#include "core/session.h"
#include "display/qtext.h"
#include "report/classreport.h"
#include "scenario/run.h"
#include "scenario/savefile.h"
#include "ui/savedialog.h"
#include "ui/shippedfiles.h"

namespace pidmodel {
namespace {

// The role each cell sorts by: a number where the column holds figures.
constexpr int kSortRole = Qt::UserRole;
// The role that keeps, in a row's first cell, the answer's index in the grading.
constexpr int kAnswerRole = Qt::UserRole + 1;

// The sort key is the text in lower case, so "anna" and "Anna" sort together instead of all
// capitals coming first.
QStandardItem* TextCell(const QString& text)
{
    auto* item = new QStandardItem(text);
    item->setData(text.toLower(), kSortRole);
    item->setEditable(false);
    return item;
}

// The cell sorts by the number and not by its text: 9 comes before 10, while as text "10" would
// come first. The limit affects only how the value is written.
QStandardItem* FigureCell(const std::optional<double>& value, double limit)
{
    auto* item = new QStandardItem(value ? ToQString(ValueBesideLimit(*value, limit)) : "\u2014");
    // An undefined figure sorts after every value, the worse end of either.
    item->setData(value ? QVariant(*value) : QVariant(std::numeric_limits<double>::infinity()),
                  kSortRole);
    item->setEditable(false);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// A goal's column as a person reads it, "Overshoot (%)"; the key where the
// figure table does not know it. The export keeps the keys.
QString GoalHeader(const Goal& goal)
{
    const Figure* figure = FindFigure(goal.key);
    if (figure == nullptr) {
        return ToQString(GoalColumn(goal));
    }
    QString name = ToQString(figure->name);
    if (!figure->unit.empty()) {
        name += " (" + ToQString(figure->unit) + ")";
    }
    // The name's first letter is lowered to follow the colon: a figure named "Final error" becomes
    // "Reaches the target: final error".
    return goal.implied ? "Reaches the target: " + name.left(1).toLower() + name.mid(1) : name;
}

// The order here must match the cells FillTable puts in a row: three texts, one figure for each
// goal, the peak voltage and the notes. Two goals make seven columns.
QStringList Headers(const std::vector<Goal>& goals)
{
    QStringList headers = {"Student", "File", "Passed"};
    for (const Goal& goal : goals) {
        headers << GoalHeader(goal);
    }
    return headers << "Peak voltage (V)"
                   << "Notes";
}

// The run of `answer` as a ghost labelled with its student's name.
std::optional<Ghost> RunOf(const Scenario& challenge, const ClassAnswer& answer)
{
    // The run gets a session of its own, so drawing a student's answer does not disturb the live
    // one. A run without metrics has no step to trace and gives no ghost.
    Session session;
    const RunResult run = RunChallenge(session, challenge, answer.answer);
    if (!run.metrics) {
        return std::nullopt;
    }
    Ghost ghost;
    ghost.trace = TraceOfStep(session.recorder(), *run.metrics);
    ghost.label = answer.student.empty()
                      ? QFileInfo(ToQString(answer.file)).fileName().toStdString()
                      : answer.student;
    ghost.kind = GhostKind::Kept;
    ghost.step = run.metrics;
    return ghost;
}

}  // namespace

ClassWindow::ClassWindow(Activity& activity, LiveSession& live, QWidget* parent)
    : ToolWindow(parent),
      activity_(activity),
      live_(live),
      job_([this](std::vector<ClassAnswer> answers) { ShowGrading(std::move(answers)); })
{
    setObjectName("ClassWindow");
    setWindowTitle("Grade a Class");
    BuildLayout();
    // This must follow BuildLayout, which creates the buttons it sets.
    SetBusy(false);
}

ClassWindow::~ClassWindow() = default;

void ClassWindow::BuildLayout()
{
    auto* layout = new QVBoxLayout(this);
    // The label is taken as a reference to the member pointer, so each call also fills
    // challengeLabel_ or answersLabel_; both are null until then.
    const auto chooser = [&](QLabel*& label, const QString& caption, const char* name,
                             void (ClassWindow::*choose)()) {
        auto* row = new QHBoxLayout;
        label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        auto* button = new QPushButton(caption, this);
        button->setObjectName(name);
        connect(button, &QPushButton::clicked, this, choose);
        row->addWidget(label, 1);
        row->addWidget(button);
        layout->addLayout(row);
    };
    // Made in the order Tab takes them: the choices, the grading, the table, its actions.
    chooser(challengeLabel_, "&Challenge\u2026", "ChooseChallenge", &ClassWindow::ChooseChallenge);
    chooser(answersLabel_, "&Answers\u2026", "ChooseAnswers", &ClassWindow::ChooseAnswers);
    challengeLabel_->setText("No challenge chosen");
    answersLabel_->setText("No folder of answers chosen");
    auto* run = new QHBoxLayout;
    grade_ = new QPushButton("&Grade", this);
    grade_->setObjectName("GradeClass");
    cancel_ = new QPushButton("Cancel", this);
    cancel_->setObjectName("CancelGrading");
    progress_ = new QProgressBar(this);
    progress_->setObjectName("GradingProgress");
    progress_->setAccessibleName("Answers graded");
    run->addWidget(grade_);
    run->addWidget(cancel_);
    run->addWidget(progress_, 1);
    layout->addLayout(run);
    status_ = new QLabel(this);
    status_->setObjectName("GradingStatus");
    status_->setTextFormat(Qt::PlainText);
    status_->setWordWrap(true);
    layout->addWidget(status_);
    model_ = new QStandardItemModel(this);
    sorted_ = new QSortFilterProxyModel(this);
    sorted_->setSourceModel(model_);
    sorted_->setSortRole(kSortRole);
    table_ = new QTableView(this);
    table_->setObjectName("ClassTable");
    table_->setAccessibleName("The class: a row an answer");
    table_->setModel(sorted_);
    table_->setSortingEnabled(true);
    table_->sortByColumn(0, Qt::AscendingOrder);  // by student, as the export
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Tab moves on to the next widget instead of stepping from cell to cell, so the keyboard can
    // leave the table.
    table_->setTabKeyNavigation(false);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(table_, 1);
    selectionNote_ = new QLabel(this);
    selectionNote_->setObjectName("SelectionNote");
    selectionNote_->setTextFormat(Qt::PlainText);
    selectionNote_->setWordWrap(true);
    layout->addWidget(selectionNote_);
    auto* actions = new QHBoxLayout;
    feedback_ = new QPushButton("Open &Feedback", this);
    feedback_->setObjectName("OpenFeedback");
    export_ = new QPushButton("&Export\u2026", this);
    export_->setObjectName("ExportClass");
    actions->addWidget(feedback_);
    actions->addStretch(1);
    actions->addWidget(export_);
    layout->addLayout(actions);
    connect(grade_, &QPushButton::clicked, this, &ClassWindow::Grade);
    connect(cancel_, &QPushButton::clicked, this, &ClassWindow::Cancel);
    connect(export_, &QPushButton::clicked, this, &ClassWindow::ChooseExport);
    connect(feedback_, &QPushButton::clicked, this, &ClassWindow::OpenFeedback);
    connect(table_, &QTableView::activated, this, &ClassWindow::OpenFeedback);
    // The view gets its selection model from setModel, so this connection has to come after that
    // call, and setting another model would lose it.
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ClassWindow::ShowSelectedRuns);
    // The worker only raises a counter and the timer reads it ten times a second, so the progress
    // bar is touched from the window's thread alone.
    progressTimer_ = new QTimer(this);
    progressTimer_->setInterval(100);
    connect(progressTimer_, &QTimer::timeout, this, &ClassWindow::ShowProgress);
    resize(760, 480);
}

bool ClassWindow::SetChallenge(const QString& path)
{
    const ScenarioRead read = ReadScenarioFile(path);
    // A file that cannot be read, or holds no challenge, changes only the status line: the
    // challenge chosen before stays in force with its table.
    if (!read.scenario || !read.scenario->challenge) {
        status_->setText(read.scenario ? path + " holds no challenge" : read.error);
        return false;
    }
    challenge_ = read.scenario;
    challengePath_ = path;
    challengeLabel_->setText(
        QString("Challenge: %1 (%2)")
            .arg(ToQString(challenge_->challenge->title), QFileInfo(path).fileName()));
    // The earlier results were judged by another challenge's goals, and FillTable would match them
    // by position to the new columns, so they go first.
    answers_.clear();
    FillTable();
    SetBusy(false);
    return true;
}

// The table keeps the last grading; the new folder counts from the next Grade.
void ClassWindow::SetAnswers(const QString& folder)
{
    answersFolder_ = folder;
    answersLabel_->setText("Answers: " + QDir::toNativeSeparators(folder));
    SetBusy(false);
}

void ClassWindow::ChooseChallenge()
{
    const QString path = AskPath(this, PathUse::Open, "Choose the Challenge",
                                 challengePath_.isEmpty() ? ExamplesFolder() : challengePath_,
                                 "Challenges (*.json);;All files (*)");
    if (!path.isEmpty()) {
        SetChallenge(path);
    }
}

void ClassWindow::ChooseAnswers()
{
    const QString folder =
        AskPath(this, PathUse::Folder, "Choose the Folder of Answers", answersFolder_, {});
    if (!folder.isEmpty()) {
        SetAnswers(folder);
    }
}

void ClassWindow::Grade()
{
    if (!challenge_ || answersFolder_.isEmpty()) {
        return;
    }
    // The list of files is fixed here, so the progress bar's range and the job agree even if the
    // folder changes during the grading.
    const std::vector<std::string> files = AnswerFiles({answersFolder_.toStdString()});
    const int toGrade = int(files.size());
    // Each grading gets a new counter, shared with its job. A dropped job that is still finishing
    // an answer then raises its own counter and not that of the next grading.
    graded_ = std::make_shared<std::atomic<int>>(0);
    // The maximum is at least 1, because QProgressBar takes a range of 0 to 0 as a task of unknown
    // length and shows a busy bar: an empty folder would look like endless work.
    progress_->setRange(0, std::max(toGrade, 1));
    progress_->setValue(0);
    status_->setText(QString("Grading %1 answers\u2026").arg(toGrade));
    // Everything the job needs is captured by value, so the background work reads no member that
    // the window may change meanwhile.
    job_.Start([challenge = *challenge_, files, graded = graded_](const std::atomic<bool>& stop) {
        return GradeClass(
            challenge, files, [&graded] { ++*graded; }, &stop);
    });
    progressTimer_->start();
    grading_ = true;
    SetBusy(true);
}

void ClassWindow::Cancel()
{
    // A grading that ended and is still to be shown is dropped too.
    if (!grading_) {
        return;
    }
    // answers_ is not touched here, so the table needs no refill to match the message below.
    job_.Drop();
    progressTimer_->stop();
    progress_->setValue(0);
    status_->setText("Grading cancelled: the table shows the grading before it.");
    grading_ = false;
    SetBusy(false);
}

void ClassWindow::WaitForGrading()
{
    job_.Wait();
}

void ClassWindow::ShowProgress()
{
    progress_->setValue(graded_->load());
}

void ClassWindow::ShowGrading(std::vector<ClassAnswer> answers)
{
    // The last poll may be up to 100 ms old, so the bar is set to its end by hand once the timer
    // has stopped.
    progressTimer_->stop();
    progress_->setValue(progress_->maximum());
    grading_ = false;
    answers_ = std::move(answers);
    // Only an answer without a report counts as refused. With 20 answers, 12 passed and 3 without
    // a report, the line reads "12 of 20 answers pass; 3 could not be graded."
    const auto passed = std::count_if(answers_.begin(), answers_.end(),
                                      [](const ClassAnswer& answer) { return answer.Passed(); });
    const auto refused = std::count_if(answers_.begin(), answers_.end(),
                                       [](const ClassAnswer& answer) { return !answer.report; });
    status_->setText(QString("%1 of %2 answers pass; %3 could not be graded.")
                         .arg(passed)
                         .arg(answers_.size())
                         .arg(refused));
    FillTable();
    SetBusy(false);
}

void ClassWindow::FillTable()
{
    // Clearing the model drops its header labels as well as its rows, so the labels are set again
    // below, and without a challenge the table stays blank.
    model_->clear();
    if (!challenge_) {
        return;
    }
    const std::vector<Goal> goals = JudgedGoals(challenge_->challenge->goals, std::nullopt);
    model_->setHorizontalHeaderLabels(Headers(goals));
    for (std::size_t i = 0; i < answers_.size(); ++i) {
        const ClassAnswer& answer = answers_[i];
        QList<QStandardItem*> row = {TextCell(ToQString(answer.student)),
                                     TextCell(QFileInfo(ToQString(answer.file)).fileName()),
                                     TextCell(answer.Passed() ? "yes" : "no")};
        // The index is stored with the row because the view's order changes with sorting:
        // answers_[4] may stand in the first row, and its first cell still says 4.
        row.front()->setData(int(i), kAnswerRole);
        const bool graded = answer.report && answer.report->Graded();
        for (std::size_t g = 0; g < goals.size(); ++g) {
            // Results are matched to the columns by position. An answer that was not graded, or
            // whose report has fewer goals, shows a dash there and sorts last in ascending order.
            const GoalResult* result =
                graded && g < answer.report->goals.size() ? &answer.report->goals[g] : nullptr;
            row << FigureCell(result ? result->value : std::nullopt, goals[g].limit);
        }
        row << FigureCell(graded && answer.report->metrics
                              ? std::optional(answer.report->metrics->peakVoltage)
                              : std::nullopt,
                          0.0);
        // An answer without a report shows the reason it was refused; one with a report shows its
        // notes, or that reason text if there are none.
        const std::string notes = answer.report ? ClassNotes(answer) : answer.Reason();
        row << TextCell(ToQString(notes.empty() ? answer.Reason() : notes));
        // The model takes ownership of the cells made for the row.
        model_->appendRow(row);
    }
    table_->resizeColumnsToContents();
}

std::vector<std::size_t> ClassWindow::SelectedAnswers() const
{
    std::vector<std::size_t> picked;
    // selectedRows gives the index in column 0 of each selected row, which is the cell that holds
    // kAnswerRole. Sorting the result puts it in the order of answers_, whatever the order of
    // clicks or of the table.
    for (const QModelIndex& index : table_->selectionModel()->selectedRows()) {
        picked.push_back(std::size_t(sorted_->data(index, kAnswerRole).toInt()));
    }
    std::sort(picked.begin(), picked.end());
    return picked;
}

void ClassWindow::ShowSelectedRuns()
{
    std::vector<std::size_t> picked = SelectedAnswers();
    // Answers without a report have nothing to draw, so they are removed before the limit on
    // ghosts is applied and take no place from the others.
    std::erase_if(picked, [&](std::size_t i) { return !answers_[i].report; });
    if (picked.empty() || !challenge_) {
        selectionNote_->clear();
        return;
    }
    const Challenge* open = activity_.record().challenge();
    // The digests are compared so that a further selection within the same challenge does not open
    // it again.
    if (open == nullptr || open->digest != challenge_->challenge->digest) {
        activity_.Open(*challenge_, QFileInfo(challengePath_).fileName());
    }
    live_.ClearGhosts();
    const std::size_t shown = std::min(picked.size(), GhostShelf::kMost);
    for (std::size_t k = 0; k < shown; ++k) {
        // Each answer is simulated again here, on the window's own thread, so the time a selection
        // takes grows with the number of runs drawn.
        if (std::optional<Ghost> ghost = RunOf(*challenge_, answers_[picked[k]])) {
            live_.AddGhost(std::move(*ghost));
        }
    }
    selectionNote_->setText(
        picked.size() > shown
            ? QString("The trend draws %1 runs at most: the first %1 of the %2 selected are drawn.")
                  .arg(shown)
                  .arg(picked.size())
            : QString());
    emit trendWanted();
}

// Returns an empty string on success, else the reason to show. The summary goes beside the table
// under the same base name: "marks/class.2b.csv" gives "marks/class.2b.html". The table is written
// first, so it remains if the summary then fails.
QString ClassWindow::Export(const QString& csvPath)
{
    if (!challenge_) {
        return "no challenge is graded";
    }
    const QByteArray csv = QByteArray::fromStdString(ClassCsv(*challenge_->challenge, answers_));
    const QByteArray html = ClassSummaryHtml(*challenge_->challenge, answers_).toUtf8();
    const QFileInfo info(csvPath);
    const QString summary = info.dir().filePath(info.completeBaseName() + ".html");
    for (const auto& [path, bytes] : {std::pair{csvPath, csv}, std::pair{summary, html}}) {
        // A write that takes fewer bytes than given counts as a failure, not as a short file.
        const auto failure =
            SaveWhole(path, [&](QIODevice& file) { return file.write(bytes) == bytes.size(); });
        if (failure) {
            return *failure;
        }
    }
    return {};
}

void ClassWindow::ChooseExport()
{
    const QString path =
        AskPath(this, PathUse::Save, "Export the Class", "class.csv", "CSV (*.csv);;All files (*)");
    if (path.isEmpty()) {
        return;
    }
    const QString failure = Export(path);
    if (!failure.isEmpty()) {
        QMessageBox::warning(this, windowTitle(), "The class could not be exported: " + failure);
    } else {
        status_->setText("Exported the table to " + QFileInfo(path).fileName() +
                         " and its summary beside it (.html).");
    }
}

QString ClassWindow::WriteFeedback(int row)
{
    // The row is one of the sorted view, not an index into answers_; the stored role translates it
    // below. An empty path means nothing was written, whether for a row out of range, an answer
    // without a report or a failed save.
    if (!challenge_ || !feedbackFolder_.isValid() || row < 0 || row >= sorted_->rowCount()) {
        return {};
    }
    const auto i = std::size_t(sorted_->data(sorted_->index(row, 0), kAnswerRole).toInt());
    if (!answers_[i].report) {
        return {};
    }
    // The names are made for the whole class and picked by the same index, so the list passed here
    // must be answers_ itself, unsorted and unfiltered.
    const std::vector<QString> names = FeedbackNames(answers_);
    const QString path = QDir(feedbackFolder_.path()).filePath(names[i] + ".html");
    const QByteArray html = FeedbackHtml(*challenge_, answers_[i], font()).toUtf8();
    const auto failure =
        SaveWhole(path, [&](QIODevice& file) { return file.write(html) == html.size(); });
    return failure ? QString() : path;
}

void ClassWindow::OpenFeedback()
{
    // Only the current row is opened, even when several are selected. Its index belongs to the
    // sorted model, which is the numbering WriteFeedback expects.
    const QModelIndex current = table_->currentIndex();
    const QString path = current.isValid() ? WriteFeedback(current.row()) : QString();
    if (!path.isEmpty()) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    }
}

// Call this after any change to challenge_, answersFolder_ or answers_, since the buttons do not
// follow these by themselves. Grading needs both choices made; export and feedback need at least
// one answer.
void ClassWindow::SetBusy(bool busy)
{
    grade_->setEnabled(!busy && challenge_ && !answersFolder_.isEmpty());
    cancel_->setEnabled(busy);
    export_->setEnabled(!busy && !answers_.empty());
    feedback_->setEnabled(!busy && !answers_.empty());
}

}  // namespace pidmodel
