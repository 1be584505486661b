// The lessons' panel: a page predicted, run and explained from the keyboard,
// the search page, the progress kept, the report, and text that stays text.
#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMessageBox>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>

#include <sys/stat.h>

#include "core/scenarioplayer.h"
#include "teaching/lessonrun.h"
#include "tests/ui/uifixture.h"
#include "ui/announcer.h"
#include "ui/savedialog.h"
#include "ui/teaching/challengepanel.h"
#include "ui/teaching/lessonpanel.h"
#include "ui/trendwindow.h"

namespace pidmodel {
namespace {

class Lessons : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        form->findChild<QAction*>("OpenLessons")->trigger();
        panel = form->lessonPanel();
        ASSERT_NE(panel, nullptr);
    }

    // The shipped lesson whose file name starts with `prefix`, its progress forgotten.
    static QString Shipped(const QString& prefix)
    {
        for (const QString& path : LessonPanel::ShippedLessons()) {
            if (QFileInfo(path).fileName().startsWith(prefix)) {
                LessonProgress::Reset(path);
                return path;
            }
        }
        ADD_FAILURE() << "no shipped lesson " << prefix.toStdString();
        return {};
    }

    template <class Widget>
    Widget* Find(const char* name) const
    {
        auto* widget = panel->findChild<Widget*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // Ticks as the clock would until the page pauses the run.
    void TickUntilPaused()
    {
        for (int i = 0; i < 5000 && !form->Paused(); ++i) {
            form->live().Tick();
        }
    }

    LessonPanel* panel = nullptr;
};

TEST_F(Lessons, EveryShippedLessonIsListed)
{
    const QStringList shipped = LessonPanel::ShippedLessons();
    EXPECT_GE(shipped.size(), 8);
    const auto* list = Find<QListWidget>("LessonList");
    EXPECT_GE(list->count(), shipped.size());
    for (const QString& path : shipped) {
        const LessonRead read = ReadLessonFile(path);
        ASSERT_TRUE(read.lesson) << read.error.toStdString();
        EXPECT_GE(read.lesson->pages.size(), 3u) << path.toStdString();
        EXPECT_LE(read.lesson->pages.size(), 6u) << path.toStdString();
    }
}

// Predict, run, read: the run starts only once the student has predicted,
// pauses at the page's length, and the page shows the measured figure, the
// verdict and the explanation; Next goes on, and the progress is kept.
TEST_F(Lessons, AStudentGoesThroughAPageFromTheKeyboard)
{
    const QString path = Shipped("01-");
    auto* list = Find<QListWidget>("LessonList");
    list->setFocus();
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->data(Qt::UserRole).toString() == path) {
            list->setCurrentRow(i);
        }
    }
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_NE(panel->lesson(), nullptr);
    EXPECT_EQ(panel->PageIndex(), 0u);
    auto* run = Find<QPushButton>("LessonRun");
    EXPECT_FALSE(run->isEnabled()) << "a run before the prediction";

    // The right answer as the command line finds it, from a run of its own.
    LessonFigures figures(*panel->lesson());
    const PredictionAnswer answer = AnswerTo(*panel->lesson()->pages[0].prediction, figures);
    ASSERT_TRUE(answer.right);
    auto* choice =
        Find<QRadioButton>(QString("LessonChoice%1").arg(*answer.right).toUtf8().constData());
    QTest::keyClick(choice, Qt::Key_Space);
    ASSERT_TRUE(choice->isChecked());
    ASSERT_TRUE(run->isEnabled());
    const QString chosen = choice->text();  // each page makes its own buttons
    panel->activateWindow();
    QApplication::setActiveWindow(panel);
    run->setFocus(Qt::TabFocusReason);
    QStringList said;
    const auto heard = QObject::connect(&Announcer::Instance(), &Announcer::announced,
                                        [&](QWidget*, const QString& text) { said << text; });
    QTest::keyClick(run, Qt::Key_Space);
    EXPECT_FALSE(form->Paused());
    ASSERT_NE(form->trendWindow(), nullptr);
    EXPECT_TRUE(form->trendWindow()->isVisible());
    EXPECT_EQ(QApplication::activeWindow(), panel) << "the trend comes up beside, unfocused";
    TickUntilPaused();
    ASSERT_TRUE(form->Paused());
    QObject::disconnect(heard);
    // The verdict is said, and the focus is back on the page's button.
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said.front().contains("was right")) << said.front().toStdString();
    EXPECT_EQ(QApplication::focusWidget(), run);
    EXPECT_TRUE(Reached(form->simulation(), panel->lesson()->pages[0].seconds));

    const QString result = Find<QLabel>("LessonResult")->text();
    const QString measured = QString::fromStdString(FigureWithUnit("overshoot_pct", answer.value));
    EXPECT_TRUE(result.contains("Overshoot: " + measured)) << result.toStdString();
    EXPECT_TRUE(result.contains("was right")) << result.toStdString();
    auto* explanation = Find<LessonTextView>("LessonExplanation");
    EXPECT_TRUE(explanation->isVisible());
    EXPECT_TRUE(explanation->toPlainText().contains(measured.section(' ', 0, 0)));

    auto* next = Find<QPushButton>("LessonNext");
    QTest::keyClick(next, Qt::Key_Space);
    EXPECT_EQ(panel->PageIndex(), 1u);
    EXPECT_TRUE(Find<QLabel>("LessonHeading")->text().contains("page 2 of 5"));
    EXPECT_EQ(LessonProgress::Pages(path).size(), 1u);
    EXPECT_TRUE(list->currentItem()->text().contains("1 of 5 pages done"));

    // Back shows the page done, as it was left, and offers to run it again.
    QTest::keyClick(Find<QPushButton>("LessonBack"), Qt::Key_Space);
    EXPECT_TRUE(Find<QLabel>("LessonResult")->text().contains("was right"));
    EXPECT_TRUE(run->isEnabled());
    EXPECT_EQ(run->text(), "Run &Again");

    // The report of the window includes the lesson, page by page.
    QTemporaryDir dir;
    ASSERT_TRUE(form->SaveReport(dir.filePath("report.html")));
    QFile report(dir.filePath("report.html"));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(report.readAll());
    EXPECT_TRUE(html.contains("<h2>Lesson: 1. Proportional control</h2>"));
    EXPECT_TRUE(html.contains(chosen.toHtmlEscaped()));
    EXPECT_TRUE(html.contains("\u2714 right"));
}

TEST_F(Lessons, IDontKnowRunsAndShowsTheAnswer)
{
    ASSERT_TRUE(panel->OpenLesson(Shipped("01-")));
    QTest::keyClick(Find<QRadioButton>("LessonDontKnow"), Qt::Key_Space);
    QTest::keyClick(Find<QPushButton>("LessonRun"), Qt::Key_Space);
    TickUntilPaused();
    const QString result = Find<QLabel>("LessonResult")->text();
    EXPECT_TRUE(result.contains("The answer: 10 % to 40 %")) << result.toStdString();
}

// A search page runs the tuner's search in the background, quotes its count
// and draws its best design's step.
TEST_F(Lessons, ASearchPageQuotesTheSearchsCount)
{
    ASSERT_TRUE(panel->OpenLesson(Shipped("08-")));
    ASSERT_TRUE(panel->lesson()->pages[0].search);
    QTest::keyClick(Find<QRadioButton>("LessonDontKnow"), Qt::Key_Space);
    QTest::keyClick(Find<QPushButton>("LessonRun"), Qt::Key_Space);
    panel->WaitForSearch();
    const PageFigures figures = MeasurePage(panel->lesson()->pages[0]);
    const QString count = QString::fromStdString(FigureText(figures.At("feasible")));
    EXPECT_TRUE(Find<QLabel>("LessonResult")->text().contains("Feasible designs: " + count))
        << Find<QLabel>("LessonResult")->text().toStdString();
    EXPECT_TRUE(Find<LessonTextView>("LessonExplanation")->toPlainText().contains(count));
    // The best design's step in the search's experiment is drawn on the trend.
    ASSERT_NE(form->trendWindow(), nullptr);
    const auto& ghosts = form->trendWindow()->plot().Ghosts();
    const QString best = QString("The search's best design, Kp %1 Ki %2 Kd %3")
                             .arg(*figures.At("best.Kp"))
                             .arg(*figures.At("best.Ki"))
                             .arg(*figures.At("best.Kd"));
    ASSERT_EQ(ghosts.size(), 1u);
    EXPECT_TRUE(ghosts.front().label.startsWith(best)) << ghosts.front().label.toStdString();
    EXPECT_GT(ghosts.front().trace.angles.size(), 10u);
}

// A try-it task opens as a challenge, graded as the challenge panel grades one.
TEST_F(Lessons, ATryItTaskOpensAsAChallenge)
{
    ASSERT_TRUE(panel->OpenLesson(Shipped("08-")));
    const std::size_t last = panel->lesson()->pages.size() - 1;
    const LessonPage& page = panel->lesson()->pages[last];
    ASSERT_TRUE(page.tryIt);
    panel->ShowPage(last);
    auto* tryIt = Find<QPushButton>("LessonTryIt");
    EXPECT_FALSE(tryIt->isEnabled()) << "before the page has run";
    QTest::keyClick(Find<QRadioButton>("LessonDontKnow"), Qt::Key_Space);
    QTest::keyClick(Find<QPushButton>("LessonRun"), Qt::Key_Space);
    TickUntilPaused();
    ASSERT_TRUE(tryIt->isEnabled());
    QTest::keyClick(tryIt, Qt::Key_Space);
    ChallengePanel* challenge = form->challengePanel();
    ASSERT_NE(challenge, nullptr);
    EXPECT_TRUE(challenge->isVisible());
    EXPECT_EQ(challenge->findChild<QLabel*>("ChallengeTitle")->text().toStdString(), page.title);
    EXPECT_EQ(challenge->findChild<QLabel*>("ChallengeTask")->text().toStdString(),
              page.tryIt->task);
    ASSERT_TRUE(challenge->Check());
    const Scenario task = TryItChallenge(page);
    const ChallengeReport graded = CheckChallenge(task, AnswerOf(task, task));
    EXPECT_EQ(challenge->Check()->AllMet(), graded.AllMet());
    EXPECT_EQ(challenge->Check()->goals.size(), graded.goals.size());
}

TEST_F(Lessons, ABadFileIsRefusedWithItsPlaceAndNothingChanges)
{
    ASSERT_TRUE(panel->OpenLesson(Shipped("01-")));
    QTemporaryDir dir;
    const QString bad = dir.filePath("bad.pidlesson.json");
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"title": "x", "pages": [{"title": "p", "text": "{nothing}", "scenario": {}}]})");
    file.close();
    EXPECT_FALSE(panel->OpenLesson(bad));
    EXPECT_TRUE(panel->LastError().contains(bad + ": pages[0].text: placeholder {nothing}"))
        << panel->LastError().toStdString();
    EXPECT_EQ(panel->lesson()->title, "1. Proportional control");
    auto* message = Find<QMessageBox>("LessonMessage");
    EXPECT_EQ(message->textFormat(), Qt::PlainText);
    EXPECT_EQ(message->text(), panel->LastError());
    message->accept();
}

// The image the view's document shows for `name` once laid out: what it
// loaded, or what it fell back to reading itself.
QImage ShownImage(LessonTextView& view, const QString& markdown, const QString& name)
{
    view.ShowMarkdown(markdown);
    view.document()->documentLayout()->documentSize();  // lays out, so asks for every image
    const QVariant shown = view.document()->resource(QTextDocument::ImageResource, QUrl(name));
    return shown.userType() == QMetaType::QPixmap ? shown.value<QPixmap>().toImage()
                                                  : shown.value<QImage>();
}

// A lesson's text is Markdown shown as text: HTML in it is not rendered, and
// the only image it shows is a regular file in the lesson's own folder,
// within bounds; every other name shows an empty image and reads nothing
// (a read of /dev/zero would grow without end, a read of a pipe would wait).
TEST_F(Lessons, TextShowsOnlyImagesFromTheLessonsFolder)
{
    QTemporaryDir outside;
    QTemporaryDir dir;
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(dir.filePath("arm.png")));
    ASSERT_TRUE(image.save(outside.filePath("outside.png")));
    ASSERT_TRUE(image.save(outside.filePath("cwd.png")));
    ASSERT_TRUE(QFile::link(outside.filePath("outside.png"), dir.filePath("out.png")));
    ASSERT_TRUE(QFile::link("/dev/zero", dir.filePath("zero.png")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("fifo.png")).constData(), 0600), 0);
    QFile sparse(dir.filePath("sparse.png"));
    ASSERT_TRUE(sparse.open(QIODevice::WriteOnly) && sparse.resize(qint64{3} << 30));
    sparse.close();
    QImage huge(4097, 4097, QImage::Format_Mono);  // a small file that decodes beyond the bound
    huge.fill(0);
    ASSERT_GT(qint64(huge.width()) * huge.height(), kMostImagePixels);
    ASSERT_TRUE(huge.save(dir.filePath("huge.png")));
    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(outside.path()));  // where the document would look by itself

    struct Case {
        QString markdown;
        QString name;  // as the document asks for it
        bool shown;
    };
    const QString absolute = outside.filePath("outside.png");
    const Case cases[] = {
        {"![a](arm.png)", "arm.png", true},
        {"![y](/dev/zero)", "/dev/zero", false},
        {"![z](file:///dev/zero)", "file:///dev/zero", false},
        {"![r][r]\n\n[r]: /dev/zero", "/dev/zero", false},
        {"![l](zero.png)", "zero.png", false},
        {"![s](sparse.png)", "sparse.png", false},
        {"![f](fifo.png)", "fifo.png", false},
        {"![h](huge.png)", "huge.png", false},
        {"![o](out.png)", "out.png", false},
        {"![c](cwd.png)", "cwd.png", false},
        {"![p](" + absolute + ")", absolute, false},
        {"![u](../" + QFileInfo(outside.path()).fileName() + "/outside.png)",
         "../" + QFileInfo(outside.path()).fileName() + "/outside.png", false},
    };
    for (const Case& c : cases) {
        LessonTextView view;
        view.SetFolder(dir.path());
        const QImage shown = ShownImage(view, c.markdown, c.name);
        EXPECT_EQ(shown.size(), c.shown ? QSize(4, 4) : QSize(1, 1)) << c.markdown.toStdString();
    }
    QDir::setCurrent(cwd);
    LessonTextView view;
    view.ShowMarkdown("**bold** <img src='/dev/zero'> <b>tag</b>");
    EXPECT_TRUE(view.toPlainText().contains("<img src='/dev/zero'>"))
        << view.toPlainText().toStdString();
    EXPECT_TRUE(view.toPlainText().contains("<b>tag</b>"));
}

// Every text of a lesson but a page's Markdown is shown as written: the
// summary in the list's tooltip, a number's unit, a choice's label.
TEST_F(Lessons, TextsBesideTheMarkdownShowAsWritten)
{
    QTemporaryDir dir;
    const QString hostile = "<img src='/dev/zero'> <b>x</b> & y";
    const QString path = dir.filePath("plain.pidlesson.json");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QString(R"({"title": "Plain", "summary": "%1", "pages": [
        {"title": "p", "text": "t", "scenario": {}, "seconds": 1,
         "prediction": {"question": "q", "figure": "overshoot_pct", "number": {"unit": "%1"}}},
        {"title": "r", "text": "t", "scenario": {}, "seconds": 1,
         "prediction": {"question": "q", "figure": "overshoot_pct",
                        "ranges": [{"label": "%1", "to": 1}, {"label": "b", "from": 1}]}}]})")
                   .arg(hostile)
                   .toUtf8());
    file.close();
    ASSERT_TRUE(panel->OpenLesson(path)) << panel->LastError().toStdString();
    const auto asShown = [](const QString& tip) {
        QTextDocument document;
        document.setHtml(tip);
        return document.toPlainText();
    };
    const auto* list = Find<QListWidget>("LessonList");
    ASSERT_NE(list->currentItem(), nullptr);
    EXPECT_EQ(asShown(list->currentItem()->toolTip()), hostile);
    bool unitShown = false;
    for (const QLabel* label : panel->findChildren<QLabel*>()) {
        if (label->text() == hostile) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
            unitShown = true;
        }
    }
    EXPECT_TRUE(unitShown);
    EXPECT_TRUE(asShown(Find<QLineEdit>("LessonNumber")->toolTip()).contains(hostile));
    panel->ShowPage(1);
    const auto* choice = Find<QRadioButton>("LessonChoice0");
    EXPECT_EQ(choice->text(), QString(hostile).replace("&", "&&"));
}

// Progress is kept under the lesson's canonical path: a relative name, a
// link and the list all find one record, and what an older version kept
// under the name as given is carried over.
// A page runs at the student's pace: at once, the whole run is drawn and
// judged straight away, the same run, figures and verdict as in real time.
TEST_F(Lessons, APageRunsAtOnceAsItRunsInRealTime)
{
    const QString path = Shipped("01-");
    const auto runPage = [&](const char* pace) {
        LessonProgress::Reset(LessonProgress::KeyOf(path));
        EXPECT_TRUE(panel->OpenLesson(path));
        auto* choice = Find<QComboBox>("LessonPace");
        EXPECT_EQ(choice->accessibleName(), "Pace of the page's run");
        choice->setCurrentIndex(choice->findText(QString::fromUtf8(pace)));
        QTest::keyClick(Find<QRadioButton>("LessonDontKnow"), Qt::Key_Space);
        QTest::keyClick(Find<QPushButton>("LessonRun"), Qt::Key_Space);
    };
    runPage("Real time");
    EXPECT_FALSE(form->Paused());
    TickUntilPaused();
    const QString realTime = Find<QLabel>("LessonResult")->text();
    const std::size_t samples = form->recorder().size();
    runPage("At once");
    EXPECT_TRUE(form->Paused()) << "the page ran to its end at once";
    EXPECT_EQ(Find<QLabel>("LessonResult")->text(), realTime);
    EXPECT_EQ(form->recorder().size(), samples);
    EXPECT_EQ(form->live().Pace(), 1) << "after the page, the arm runs at its own pace";
    runPage("16\u00D7 faster");
    EXPECT_EQ(form->live().Pace(), 16);
    form->live().Timer1().setInterval(LiveSession::kIntervalMs);  // the clock's own pace
    form->live().Timer1().start();
    for (int i = 0; i < 1000 && !form->Paused(); ++i) {
        QTest::qWait(10);
    }
    EXPECT_TRUE(form->Paused());
    EXPECT_EQ(Find<QLabel>("LessonResult")->text(), realTime);
}

// A page that compares its run with an earlier page's shows that run, as a
// ghost labelled with its page; "Reset Progress" forgets the pages done once
// the student says yes.
TEST_F(Lessons, AComparedRunIsShownAndProgressCanBeReset)
{
    const QString path = Shipped("01-");
    ASSERT_TRUE(panel->OpenLesson(path));
    auto* pace = Find<QComboBox>("LessonPace");
    pace->setCurrentIndex(pace->findText("At once"));
    QTest::keyClick(Find<QRadioButton>("LessonDontKnow"), Qt::Key_Space);
    QTest::keyClick(Find<QPushButton>("LessonRun"), Qt::Key_Space);
    ASSERT_TRUE(form->Paused());
    ASSERT_NE(form->trendWindow(), nullptr);
    EXPECT_TRUE(form->trendWindow()->plot().Ghosts().empty());
    panel->ShowPage(1);  // compares its rise time with page 1's
    QTest::keyClick(Find<QRadioButton>("LessonDontKnow"), Qt::Key_Space);
    QTest::keyClick(Find<QPushButton>("LessonRun"), Qt::Key_Space);
    const auto& ghosts = form->trendWindow()->plot().Ghosts();
    ASSERT_EQ(ghosts.size(), 1u);
    EXPECT_EQ(ghosts.front().label, "Page 1, A gentle gain");
    EXPECT_EQ(LessonProgress::Pages(LessonProgress::KeyOf(path)).size(), 2u);
    // Back shows page 1's run again beside its text, and Run Again replays it.
    form->live().ClearGhosts();
    QTest::mouseClick(Find<QPushButton>("LessonBack"), Qt::LeftButton);
    ASSERT_EQ(ghosts.size(), 1u);
    EXPECT_EQ(ghosts.front().label, "Page 1, A gentle gain");
    auto* run = Find<QPushButton>("LessonRun");
    EXPECT_TRUE(run->isEnabled());
    EXPECT_EQ(run->text(), "Run &Again");
    QTest::keyClick(run, Qt::Key_Space);
    EXPECT_TRUE(form->Paused()) << "run again, at once";
    ASSERT_EQ(ghosts.size(), 1u) << "the run before, beside the one again";
    EXPECT_EQ(ghosts.front().label, "Page 1, A gentle gain");
    QTimer::singleShot(0, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            box->button(QMessageBox::Yes)->click();
        }
    });
    QTest::mouseClick(Find<QPushButton>("LessonResetProgress"), Qt::LeftButton);
    EXPECT_TRUE(LessonProgress::Pages(LessonProgress::KeyOf(path)).empty());
    EXPECT_EQ(panel->PageIndex(), 0u);
}

TEST_F(Lessons, ProgressBelongsToTheFileWhateverItsName)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ok.pidlesson.json");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"title": "Own", "pages": [{"title": "p", "text": "t", "scenario": {}},
                                            {"title": "q", "text": "t", "scenario": {}}]})");
    file.close();
    ASSERT_TRUE(QFile::link(path, dir.filePath("link.pidlesson.json")));
    const QString key = LessonProgress::KeyOf(path);
    LessonProgress::Reset(key);
    LessonProgress::Record("ok.pidlesson.json", 0,
                           {"I don't know", "1 %", PredictionVerdict::None});
    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    EXPECT_EQ(LessonProgress::KeyOf("link.pidlesson.json"), key);
    ASSERT_TRUE(panel->OpenLesson("ok.pidlesson.json")) << panel->LastError().toStdString();
    QDir::setCurrent(cwd);
    EXPECT_EQ(LessonProgress::Pages(key).size(), 1u);
    EXPECT_TRUE(LessonProgress::Pages("ok.pidlesson.json").empty());
    EXPECT_TRUE(LessonProgress::OpenedFiles().contains(key));
    EXPECT_EQ(panel->PageIndex(), 1u) << "the first page not yet done";
    const auto* list = Find<QListWidget>("LessonList");
    ASSERT_NE(list->currentItem(), nullptr) << "the lesson opened by a relative name is listed";
    EXPECT_EQ(list->currentItem()->data(Qt::UserRole).toString(), key);
    EXPECT_TRUE(list->currentItem()->text().contains("1 of 2 pages done"))
        << list->currentItem()->text().toStdString();
    LessonProgress::Reset(key);
}

// Every file dialog only chooses a file: deleting the folder chosen in it
// does nothing, in an Open dialog and a Save dialog alike.
TEST(FileDialogs, DeleteNoFolder)
{
    for (const PathUse use : {PathUse::Open, PathUse::Save}) {
        QTemporaryDir dir;
        ASSERT_TRUE(QDir(dir.path()).mkdir("keep"));
        bool checked = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_TRUE(dialog->testOption(QFileDialog::ReadOnly));
            auto* model = dialog->findChild<QFileSystemModel*>();
            ASSERT_NE(model, nullptr);
            EXPECT_TRUE(model->isReadOnly());
            auto* view = dialog->findChild<QListView*>("listView");
            auto* remove = dialog->findChild<QAction*>("qt_delete_action");
            ASSERT_NE(view, nullptr);
            ASSERT_NE(remove, nullptr);
            view->setCurrentIndex(model->index(dir.filePath("keep")));
            remove->trigger();
            checked = true;
            dialog->reject();
        });
        EXPECT_TRUE(AskPath(nullptr, use, "Choose", dir.path() + "/", "All files (*)").isEmpty());
        EXPECT_TRUE(checked);
        EXPECT_TRUE(QFileInfo(dir.filePath("keep")).isDir());
    }
}

}  // namespace
}  // namespace pidmodel
