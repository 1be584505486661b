// The lessons beside the main window: the list of lessons with the
// student's progress, and the open page: its text, the prediction the
// student makes before the run, then the measured figure, the verdict and
// the explanation.
#pragma once

#include <QPointer>

#include <map>
#include <memory>
#include <optional>

#include "core/ghost.h"
#include "teaching/lessonprogress.h"
#include "teaching/lessonrun.h"
#include "ui/backgroundjob.h"
#include "ui/teaching/lessontextview.h"
#include "ui/toolwindow.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMessageBox;
class QPushButton;
class QVBoxLayout;

namespace pidmodel {

class Activity;
class LiveSession;

class LessonPanel : public ToolWindow {
    Q_OBJECT

public:
    /// A window of its own beside the window that runs `live`, whose pages
    /// `activity` plays.
    LessonPanel(Activity& activity, LiveSession& live, QWidget* parent = nullptr);
    /// Stops a search under way and waits for it.
    ~LessonPanel() override;

    /// The lessons that ship with the program, in their order.
    [[nodiscard]] static QStringList ShippedLessons();
    /// Opens the lesson at `path` on its first page not yet done; a file
    /// that cannot be read is reported in one message and changes nothing.
    bool OpenLesson(const QString& path);
    /// The lesson open, if any.
    [[nodiscard]] const Lesson* lesson() const { return lesson_ ? &*lesson_ : nullptr; }
    [[nodiscard]] std::size_t PageIndex() const { return page_; }
    /// Shows page `page` of the open lesson.
    void ShowPage(std::size_t page);
    /// The open lesson with the pages done, for a report.
    [[nodiscard]] std::optional<LessonRecord> Record() const;
    /// Waits for a search page's search under way.
    void WaitForSearch();
    /// The message shown where a lesson could not be opened, for tests.
    [[nodiscard]] const QString& LastError() const { return lastError_; }

private:
    enum class Stage { Predicting, Running, Done };
    static constexpr int kDontKnow = 100;  // the "I don't know" button's id among the choices
    static constexpr const char* kDontKnowText = "I don't know";

    void BuildList(QWidget* parent);
    void BuildPage(QWidget* parent);
    void FillList();
    void OnOpenFile();
    void BuildPrediction();
    void UpdateControls();
    void Run();
    void OnTicked();
    void Finish();
    void OnSearched(PageFigures figures);
    void ShowDone(const PageProgress& progress);
    [[nodiscard]] bool Predicted() const;
    [[nodiscard]] QString PredictionText() const;
    [[nodiscard]] PageProgress Judge(const PredictionAnswer& answer) const;
    [[nodiscard]] const LessonPage& Page() const { return lesson_->pages[page_]; }
    [[nodiscard]] QString Quoted(const LessonText& text);

    // The run a page compares with, an earlier page's kept run, as a
    // labelled ghost beside its own.
    void ShowComparedRun();
    // A search page's best design, its step in the search's experiment, as a ghost.
    void ShowBestStep(const PageFigures& figures);
    // Page `page`'s kept run, as a ghost labelled with its page, if it ran.
    void ShowKeptRun(std::size_t page);
    // The page's run, kept to be shown beside a later page that compares with it.
    void KeepPageRun();
    // "Reset Progress", once the student has said yes.
    void ResetProgress();
    // The pace a page runs at: ticks an interval, or none for at once.
    [[nodiscard]] std::optional<int> ChosenPace() const;
    // Plays `scenario`, the page's or its try-it's, for `seconds` of model time.
    void Play(const Scenario& scenario, double seconds);

    Activity& activity_;
    LiveSession& live_;
    QString path_;  // the lesson's file, which its progress is kept under
    std::optional<Lesson> lesson_;
    std::unique_ptr<LessonFigures> figures_;
    std::size_t page_ = 0;
    Stage stage_ = Stage::Predicting;
    QString lastError_;

    QListWidget* list_ = nullptr;
    QLabel* heading_ = nullptr;
    LessonTextView* text_ = nullptr;
    QLabel* question_ = nullptr;
    QWidget* choices_ = nullptr;
    QVBoxLayout* choicesLayout_ = nullptr;
    QButtonGroup* group_ = nullptr;
    QLineEdit* number_ = nullptr;
    QCheckBox* dontKnow_ = nullptr;
    QPushButton* run_ = nullptr;
    QPointer<QWidget> focusBeforeRun_;
    void OrderChoices(
        const std::vector<QWidget*>& choices);  // where the student was when the page began to run
    QComboBox* pace_ = nullptr;
    QPushButton* reset_ = nullptr;
    std::map<std::size_t, Ghost> pageRuns_;  // each page's latest run, by page
    QPushButton* tryIt_ = nullptr;
    QLabel* result_ = nullptr;
    LessonTextView* explanation_ = nullptr;
    QPushButton* back_ = nullptr;
    QPushButton* next_ = nullptr;
    QMessageBox* message_ = nullptr;
    BackgroundJob<PageFigures> search_{
        [this](PageFigures figures) { OnSearched(std::move(figures)); }};
};

}  // namespace pidmodel
