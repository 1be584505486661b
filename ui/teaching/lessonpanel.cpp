/*
 * Takes a student through a lesson one page at a time: a prediction is made, the page's scenario
 * is played in the live session or searched in the background, and the outcome is judged, recorded
 * and explained. stage_ steers all of it: Run() moves it from Predicting to Running, and Finish()
 * moves it to Done, reached from OnTicked() for a played page and from OnSearched() for a search
 * page. Page() reads lesson_ unchecked, so callers test for an open lesson first. UpdateControls()
 * derives what the buttons allow from these fields and has to be called again after they change.
 */
#include "ui/teaching/lessonpanel.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>

#include "activity/activity.h"
#include "activity/livesession.h"
#include "analysis/gainmap.h"
#include "analysis/poles.h"
#include "core/scenarioplayer.h"
#include "display/qtext.h"
#include "ui/announcer.h"
#include "ui/namedcombobox.h"
#include "ui/savedialog.h"

namespace pidmodel {
LessonPanel::LessonPanel(Activity& activity, LiveSession& live, QWidget* parent)
    : ToolWindow(parent), activity_(activity), live_(live)
{
    setObjectName("LessonPanel");
    setWindowTitle("Lessons \u2013 PID Controller Model");
    auto* splitter = new QSplitter(this);
    auto* listSide = new QWidget(splitter);
    auto* pageSide = new QWidget(splitter);
    BuildList(listSide);
    BuildPage(pageSide);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({260, 640});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter);
    resize(920, 640);
    connect(&live, &LiveSession::ticked, this, &LessonPanel::OnTicked);
    // Running is only set with a lesson open, so testing the stage first keeps Page() from reading
    // an empty lesson_. A search page is left alone: its search works on its own copy of the page,
    // not on the live session.
    connect(&live, &LiveSession::restarted, this, [this] {
        if (stage_ == Stage::Running && !Page().search) {
            stage_ = Stage::Predicting;  // another scenario was opened: the run is off
            live_.SetPace(1);
            result_->setText("The run was interrupted: another setup was opened. Run it again.");
            UpdateControls();
        }
    });
    FillList();
    heading_->setText("Choose a lesson");
    text_->ShowMarkdown(
        "Each lesson is a few pages. On each page you read what is set up, **predict** what "
        "the run will show, then **run** it: the page measures the figure, says whether your "
        "prediction was right, and explains what happened.\n\nChoose a lesson on the left "
        "(arrow keys and Enter, or a click). The lessons remember the pages you have done.");
    explanation_->hide();
    UpdateControls();
}

// search_ is the last member declared and so the first destroyed, while the members its callback
// uses still exist.
LessonPanel::~LessonPanel() = default;

// The best design is drawn before the figures are stored, because storing them moves them away;
// Finish() then reads them back through figures_. A result that arrives in any other stage is
// dropped.
void LessonPanel::OnSearched(PageFigures figures)
{
    if (lesson_ && stage_ == Stage::Running) {
        ShowBestStep(figures);
        figures_->Set(page_, std::move(figures));
        Finish();
    }
}

QStringList LessonPanel::ShippedLessons()
{
    QStringList paths;
    const QDir folder(":/lessons");
    // Sorting by name makes the file names decide the order in which the lessons are listed.
    for (const QString& name :
         folder.entryList({QString("*") + kLessonSuffix}, QDir::Files, QDir::Name)) {
        paths << folder.filePath(name);
    }
    return paths;
}

void LessonPanel::BuildList(QWidget* parent)
{
    auto* layout = new QVBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel("&Lessons", parent);
    list_ = new QListWidget(parent);
    list_->setObjectName("LessonList");
    list_->setAccessibleName("Lessons");
    list_->setSpacing(2);
    list_->setToolTip(
        "The lessons that come with the program and those you opened, each with the pages "
        "you have done; Enter or a double click opens one");
    caption->setBuddy(list_);
    // Each item carries its lesson's path under Qt::UserRole, put there by FillList(), so opening
    // doesn't depend on the text shown.
    connect(list_, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { OpenLesson(item->data(Qt::UserRole).toString()); });
    auto* file = new QPushButton("&Open Lesson\u2026", parent);
    file->setObjectName("OpenLessonFile");
    file->setToolTip("Opens a lesson file (*.pidlesson.json), such as one your teacher wrote");
    connect(file, &QPushButton::clicked, this, &LessonPanel::OnOpenFile);
    layout->addWidget(caption);
    layout->addWidget(list_, 1);
    layout->addWidget(file);
}

void LessonPanel::BuildPage(QWidget* parent)
{
    auto* layout = new QVBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    heading_ = new QLabel(parent);
    heading_->setObjectName("LessonHeading");
    // Titles come from lesson files, so they are shown as plain text and any markup in them stays
    // visible as typed.
    heading_->setTextFormat(Qt::PlainText);
    heading_->setWordWrap(true);
    QFont bold = heading_->font();
    bold.setBold(true);
    // A fifth larger than the panel's own font, so a 10 point font gives a 12 point heading.
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    heading_->setFont(bold);
    text_ = new LessonTextView(parent);
    text_->setObjectName("LessonText");
    text_->setAccessibleName("The lesson's page");
    text_->setToolTip("The page's text");
    question_ = new QLabel(parent);
    question_->setObjectName("LessonQuestion");
    question_->setTextFormat(Qt::PlainText);
    question_->setWordWrap(true);
    choices_ = new QWidget(parent);
    choicesLayout_ = new QVBoxLayout(choices_);
    choicesLayout_->setContentsMargins(12, 0, 0, 0);
    run_ = new QPushButton("&Run", parent);
    run_->setObjectName("LessonRun");
    tryIt_ = new QPushButton("&Try It", parent);
    tryIt_->setObjectName("LessonTryIt");
    tryIt_->setToolTip(
        "Opens this page's task as a challenge: change what it allows, then run the challenge "
        "with your gains to see each goal graded");
    connect(run_, &QPushButton::clicked, this, &LessonPanel::Run);
    // The try-it leaves stage_ at Done, so OnTicked() and the restart handler ignore its run and
    // nothing is recorded for it. UpdateControls() shows the button only on pages that have a
    // tryIt to read here.
    connect(tryIt_, &QPushButton::clicked, this,
            [this] { Play(TryItChallenge(Page()), Page().tryIt->seconds); });
    result_ = new QLabel(parent);
    result_->setObjectName("LessonResult");
    result_->setTextFormat(Qt::PlainText);
    result_->setWordWrap(true);
    explanation_ = new LessonTextView(parent);
    explanation_->setObjectName("LessonExplanation");
    explanation_->setToolTip("What the run shows, with the figures it measured");
    back_ = new QPushButton("&Back", parent);
    back_->setObjectName("LessonBack");
    back_->setToolTip("The page before this one");
    next_ = new QPushButton("&Next", parent);
    next_->setObjectName("LessonNext");
    next_->setToolTip("The page after this one");
    // On page 0 the subtraction wraps to the largest size_t, which ShowPage() turns away as past
    // the last page; UpdateControls() also keeps the button off there.
    connect(back_, &QPushButton::clicked, this, [this] { ShowPage(page_ - 1); });
    connect(next_, &QPushButton::clicked, this, [this] { ShowPage(page_ + 1); });
    pace_ = new NamedComboBox(parent);
    pace_->setObjectName("LessonPace");
    pace_->setAccessibleName("Pace of the page's run");
    // The item data is the number handed to SetPace(); 0 is not a pace but the mark that
    // ChosenPace() turns into "at once".
    pace_->addItem("Real time", 1);
    pace_->addItem("4\u00D7 faster", 4);
    pace_->addItem("16\u00D7 faster", 16);
    pace_->addItem("At once", 0);
    pace_->setToolTip(
        "How fast a page runs: the same run at any pace, so the same figures and verdict; at "
        "once, the whole run is drawn on the trend straight away");
    reset_ = new QPushButton("Reset Progress\u2026", parent);
    reset_->setObjectName("LessonResetProgress");
    reset_->setToolTip("Forgets the pages you have done in this lesson, after asking once");
    connect(reset_, &QPushButton::clicked, this, &LessonPanel::ResetProgress);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(run_);
    buttons->addWidget(pace_);
    buttons->addWidget(tryIt_);
    buttons->addStretch(1);
    buttons->addWidget(reset_);
    buttons->addWidget(back_);
    buttons->addWidget(next_);
    layout->addWidget(heading_);
    layout->addWidget(text_, 3);
    layout->addWidget(question_);
    layout->addWidget(choices_);
    layout->addWidget(result_);
    layout->addWidget(explanation_, 2);
    layout->addLayout(buttons);
}

// Rebuilds the list from the stored progress, so it is called after whatever changes that progress
// or the open lesson.
void LessonPanel::FillList()
{
    list_->clear();
    QStringList paths = ShippedLessons();
    for (const QString& path : LessonProgress::OpenedFiles()) {
        // An opened file that has since been moved or deleted is passed over here.
        if (QFileInfo(path).isFile()) {
            paths << path;
        }
    }
    for (const QString& path : paths) {
        // Titles and counts only: no page's scenario file is read until the lesson opens.
        const LessonRead read = ReadLessonOutline(path);
        // A lesson whose outline can't be read is left out without a message; only OpenLesson()
        // reports errors.
        if (!read.lesson) {
            continue;
        }
        const std::size_t done = LessonProgress::Pages(path).size();
        // The count is capped because the stored progress may hold more pages than the lesson now
        // has: 7 stored for a lesson of 5 reads "5 of 5".
        auto* item = new QListWidgetItem(QString("%1\n%2 of %3 pages done")
                                             .arg(ToQString(read.lesson->title))
                                             .arg(std::min(done, read.lesson->pages.size()))
                                             .arg(read.lesson->pages.size()),
                                         list_);
        item->setData(Qt::UserRole, path);
        item->setToolTip(PlainToolTip(ToQString(read.lesson->summary)));
        // clear() dropped the current item, so the open lesson is marked again.
        if (path == path_) {
            list_->setCurrentItem(item);
        }
    }
}

void LessonPanel::OnOpenFile()
{
    const QString path = AskPath(this, PathUse::Open, "Open Lesson", {},
                                 "Lessons (*.pidlesson.json);;All files (*)");
    // An empty path means no file was chosen.
    if (!path.isEmpty()) {
        OpenLesson(path);
    }
}

bool LessonPanel::OpenLesson(const QString& path)
{
    // Read into a local first, so a failure returns before the open lesson, its figures or its
    // progress are touched.
    LessonRead read = ReadLessonFile(path);
    if (!read.lesson) {
        lastError_ = QString("The lesson was not opened and nothing changed: %1").arg(read.error);
        // One message box is made on the first failure and reused with new text. open() returns at
        // once, so the caller gets its false without waiting for the student.
        if (message_ == nullptr) {
            message_ = new QMessageBox(QMessageBox::Warning, windowTitle(), lastError_,
                                       QMessageBox::Ok, this);
            message_->setObjectName("LessonMessage");
            message_->setTextFormat(Qt::PlainText);  // it quotes the file: its text stays text
        }
        message_->setText(lastError_);
        message_->open();
        return false;
    }
    search_.Drop();  // a search page's search is of the lesson before
    // Kept runs are found by page number alone, so those of the lesson before would turn up on
    // this one's pages.
    pageRuns_.clear();
    // All progress calls for the open lesson use this key, so it is set before any of them and
    // before FillList() looks for the open lesson.
    path_ = LessonProgress::KeyOf(path);
    LessonProgress::Adopt(path);
    // Paths under ":/" are built-in resources, which ShippedLessons() already lists; only files
    // from disk need remembering.
    if (!path_.startsWith(":/")) {
        LessonProgress::AddOpened(path_);
    }
    lesson_ = std::move(*read.lesson);
    // The figures belong to one lesson, so they are made anew once lesson_ holds the new one and
    // before ShowPage() quotes from them.
    figures_ = std::make_unique<LessonFigures>(*lesson_);
    text_->SetFolder(lesson_->folder);
    explanation_->SetFolder(lesson_->folder);
    const auto done = LessonProgress::Pages(path_);
    std::size_t first = 0;
    // Stops at the last page even when all are done. Of 4 pages with 0 and 1 done it gives 2; with
    // all four done it gives 3. Writing first + 1 rather than size() - 1 avoids a wrap when there
    // are no pages.
    while (first + 1 < lesson_->pages.size() && done.contains(first)) {
        ++first;
    }
    FillList();
    ShowPage(first);
    return true;
}

QString LessonPanel::Quoted(const LessonText& text)
{
    return ToQString(QuotedText(text, *figures_));
}

void LessonPanel::ShowPage(std::size_t page)
{
    if (!lesson_ || page >= lesson_->pages.size()) {
        return;
    }
    search_.Drop();  // a search page's search is of the page before
    page_ = page;
    // Leaving Running also detaches a run still under way: its later ticks no longer finish a page
    // or record anything.
    stage_ = Stage::Predicting;
    heading_->setText(QString("%1 \u2014 page %2 of %3: %4")
                          .arg(ToQString(lesson_->title))
                          .arg(page + 1)
                          .arg(lesson_->pages.size())
                          .arg(ToQString(Page().title)));
    text_->ShowMarkdown(Quoted(Page().text));
    result_->clear();
    result_->setStyleSheet({});
    explanation_->clear();
    explanation_->hide();
    BuildPrediction();
    ShowKeptRun(page);  // a page done before shows its run beside its text
    const auto done = LessonProgress::Pages(path_);
    if (const auto found = done.find(page); found != done.end()) {
        ShowDone(found->second);
    }
    // Has to come before the focus is set below, since it enables or disables the choices and
    // Next, and a disabled widget is passed over.
    UpdateControls();
    // The keyboard goes on where the page asks for it: the prediction, or the run.
    QWidget* first = choicesLayout_->count() > 0 ? choicesLayout_->itemAt(0)->widget() : nullptr;
    // Where the page has a number field, that takes the focus rather than the first widget in the
    // layout.
    if (number_ != nullptr) {
        first = number_;
    }
    if (stage_ == Stage::Predicting && first != nullptr && first->isEnabled()) {
        first->setFocus();
    } else if (next_->isEnabled()) {
        next_->setFocus();
    }
}

void LessonPanel::UpdateControls()
{
    // Every use of Page() below is guarded by this flag, since the panel also calls this with no
    // lesson open.
    const bool open = lesson_.has_value();
    const bool predicting = open && stage_ == Stage::Predicting;
    choices_->setEnabled(predicting);
    const bool search = open && Page().search.has_value();
    // A finished search page is not offered again, so its button stays off once Done.
    const bool again = open && stage_ == Stage::Done && !search;
    run_->setEnabled((predicting && Predicted()) || again);
    run_->setText(search ? "&Search" : again ? "Run &Again" : "&Run");
    run_->setToolTip(!open    ? "Open a lesson first"
                     : search ? "Runs the tuner's search over this page's setup and goals"
                     : again  ? "Plays the page's setup again from its start; its run so far "
                                "stays on the trend as a ghost"
                     : predicting
                         ? (Predicted() ? "Plays the page's setup for its length on the trend"
                                        : "Make your prediction first, or choose \u201cI don't "
                                          "know\u201d")
                         : "The page is running");
    tryIt_->setVisible(open && Page().tryIt.has_value());
    tryIt_->setEnabled(open && stage_ == Stage::Done);
    back_->setEnabled(open && page_ > 0);
    reset_->setEnabled(open);
    // With 5 pages, page_ 3 gives 4 < 5 and Next is on; page_ 4 gives 5 < 5 and it is off.
    next_->setEnabled(open && page_ + 1 < lesson_->pages.size());
}

void LessonPanel::Run()
{
    // Running again steps back to Predicting and falls through, so a repeat has to pass the same
    // check as a first run.
    if (lesson_ && stage_ == Stage::Done && !Page().search) {
        ShowKeptRun(page_);  // the run before, beside the one again
        stage_ = Stage::Predicting;
    }
    if (!lesson_ || stage_ != Stage::Predicting || !Predicted()) {
        return;
    }
    const LessonPage& page = Page();
    // Noted before UpdateControls() disables the button that was pressed, which would move the
    // focus; Finish() gives it back.
    focusBeforeRun_ = QApplication::focusWidget();
    // The C locale writes 2.5 with a point whatever the system's language.
    result_->setText(page.search ? QString("Searching every design\u2026")
                                 : QString("Running for %1 s of model time, on the trend\u2026")
                                       .arg(QLocale::c().toString(page.seconds, 'g', 6)));
    Play(page.scenario, page.seconds);
    stage_ = Stage::Running;  // after the opening, whose restart is the page's own
    ShowComparedRun();
    UpdateControls();
    const std::optional<int> pace = ChosenPace();
    live_.SetPace(pace.value_or(1));
    if (!pace && !page.search) {
        // At once: every tick of the page now, as the clock would run them.
        const auto most = static_cast<std::uint64_t>(kMostRunTicks);
        // stage_ changes inside the loop: the tick that reaches the page's length brings
        // OnTicked(), which pauses and finishes the page. The tick limit ends the loop if that
        // length is never reached.
        for (std::uint64_t i = 0; i < most && stage_ == Stage::Running && !live_.Paused(); ++i) {
            live_.Tick();
        }
    }
    if (page.search) {
        // The search gets its own copy of the page, because the student may open another lesson,
        // replacing lesson_, while it runs. The stop flag lets it be given up early.
        search_.Start(
            [copy = page](const std::atomic<bool>& stop) { return MeasurePage(copy, &stop); });
    }
}

// For example, 4 gives a pace of 4, while 0 gives none, which Run() takes as the call to tick the
// whole page itself.
std::optional<int> LessonPanel::ChosenPace() const
{
    const int pace = pace_->currentData().toInt();
    return pace > 0 ? std::optional(pace) : std::nullopt;
}

void LessonPanel::ResetProgress()
{
    if (!lesson_) {
        return;
    }
    const auto answer =
        QMessageBox::question(this, windowTitle(),
                              QString("Forget the pages you have done in \u201C%1\u201D?")
                                  .arg(ToQString(lesson_->title)));
    if (answer != QMessageBox::Yes) {
        return;
    }
    // The progress is cleared first, so that the list counts and page 0 are both drawn from the
    // emptied record.
    LessonProgress::Reset(path_);
    FillList();
    ShowPage(0);
}

// Used for the page's own run and for its try-it; the lesson must be open, since its title is read
// here.
void LessonPanel::Play(const Scenario& scenario, double seconds)
{
    activity_.PlayLessonPage(scenario, path_, ToQString(lesson_->title), seconds);
}

void LessonPanel::WaitForSearch()
{
    search_.Wait();
}

void LessonPanel::OnTicked()
{
    // Called on every tick, including those of runs that are not the page's, which the stage test
    // sorts out. Search pages finish through OnSearched() instead.
    if (lesson_ && stage_ == Stage::Running && !Page().search &&
        Reached(live_.simulation(), Page().seconds)) {
        // Paused before Finish(), so that the run kept and the setup compared there are those at
        // the page's end.
        live_.SetPaused(true);
        live_.SetPace(1);  // the arm goes on at its own pace after the page
        Finish();
    }
}

void LessonPanel::Finish()
{
    // Set first, since UpdateControls() below decides from it what to enable.
    stage_ = Stage::Done;
    if (!Page().search) {
        KeepPageRun();
    }
    const LessonPage& page = Page();
    const PageFigures& figures = figures_->Of(page_);
    PageProgress progress;
    // A page without a prediction is recorded with a default progress, which still marks it as
    // done.
    if (page.prediction) {
        progress = Judge(AnswerTo(*page.prediction, *figures_));
    }
    // Recorded before FillList() below, which reads the count of pages done back from the store.
    LessonProgress::Record(path_, page_, progress);
    ShowDone(progress);
    // Adds at most one note to the verdict: a failed run takes precedence over a setup that
    // differs from the one the figures ended with.
    if (!figures.failure.empty()) {
        result_->setText(result_->text() + "\n" + "The run did not go as the page meant: " +
                         ToQString(figures.failure) + ".");
    } else if (figures.end && *figures.end != SetupOf(live_.simulation())) {
        result_->setText(result_->text() + "\n" +
                         "You changed the setup during the run: the figures are those of the "
                         "page's own setup.");
    }
    FillList();
    UpdateControls();
    // The verdict is said where the student is, and the focus goes back to
    // the control the run started from (its button, off while it ran).
    Announcer::Instance().Announce(*result_, result_->text());
    // focusBeforeRun_ is a QPointer and turns null if its widget was destroyed during the run. The
    // enabled test relies on UpdateControls() having run just before.
    if (focusBeforeRun_ != nullptr && focusBeforeRun_->isEnabled() &&
        focusBeforeRun_->isVisible()) {
        focusBeforeRun_->setFocus();
    } else if (next_->isEnabled()) {
        next_->setFocus();
    }
}

std::optional<LessonRecord> LessonPanel::Record() const
{
    if (!lesson_) {
        return std::nullopt;
    }
    LessonRecord record{lesson_->title, {}};
    for (const auto& [index, progress] : LessonProgress::Pages(path_)) {
        // Stored progress can name pages the lesson no longer has: with 3 pages, an entry for
        // index 3 is skipped rather than read past the end.
        if (index >= lesson_->pages.size()) {
            continue;
        }
        const LessonPage& page = lesson_->pages[index];
        // A page that asks for no prediction goes into the report with an empty question.
        record.pages.push_back(
            {page.title, page.prediction ? page.prediction->question : "", progress});
    }
    return record;
}

}  // namespace pidmodel
