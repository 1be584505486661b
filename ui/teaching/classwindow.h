// "Grade a Class": a challenge and a folder of answers, graded in the
// background as --grade grades them, into a table sortable by any column.
// Selecting rows draws those students' runs on the trend; "Export…" writes
// the class table and its summary; a student's feedback report opens from
// the table.
#pragma once

#include <QTemporaryDir>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "scenario/scenario.h"
#include "teaching/classgrading.h"
#include "ui/backgroundjob.h"
#include "ui/toolwindow.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;
class QTimer;

namespace pidmodel {

class Activity;
class LiveSession;

class ClassWindow : public ToolWindow {
    Q_OBJECT

public:
    /// A window of its own beside `parent`; the runs it draws go to `live`'s
    /// trend, with `activity` opened on the challenge they answer.
    ClassWindow(Activity& activity, LiveSession& live, QWidget* parent = nullptr);
    ~ClassWindow() override;

    /// The challenge to grade against; false, with the reason shown, where
    /// the file is no challenge.
    bool SetChallenge(const QString& path);
    /// The folder whose *.json files are the answers.
    void SetAnswers(const QString& folder);
    /// Grades every answer in the background; the table fills when it ends.
    void Grade();
    /// Stops a grading under way; the table keeps what it showed before.
    void Cancel();
    /// Waits for a grading under way and shows it (for tests and scripts).
    void WaitForGrading();
    /// Writes the class table to `csvPath` and the class summary beside it
    /// (the same name, .html); the reason, or empty.
    QString Export(const QString& csvPath);
    /// Writes the feedback report of the answer in table row `row` (as the
    /// view shows it) into a folder of the window's own; its path, or empty.
    QString WriteFeedback(int row);

    [[nodiscard]] const std::vector<ClassAnswer>& answers() const { return answers_; }

signals:
    /// The runs it draws want the trend in view.
    void trendWanted();

private:
    void BuildLayout();
    void ChooseChallenge();
    void ChooseAnswers();
    void ChooseExport();
    void OpenFeedback();
    void ShowGrading(std::vector<ClassAnswer> answers);
    void FillTable();
    void ShowSelectedRuns();
    void ShowProgress();
    void SetBusy(bool busy);
    [[nodiscard]] std::vector<std::size_t> SelectedAnswers() const;

    Activity& activity_;
    LiveSession& live_;
    std::optional<Scenario> challenge_;
    QString challengePath_;
    QString answersFolder_;
    std::vector<ClassAnswer> answers_;
    std::shared_ptr<std::atomic<int>> graded_ = std::make_shared<std::atomic<int>>(0);
    bool grading_ = false;  ///< a grading was started and is neither shown nor cancelled
    QTemporaryDir feedbackFolder_;
    QLabel* challengeLabel_ = nullptr;
    QLabel* answersLabel_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* selectionNote_ = nullptr;
    QPushButton* grade_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* export_ = nullptr;
    QPushButton* feedback_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QTimer* progressTimer_ = nullptr;
    QStandardItemModel* model_ = nullptr;
    QSortFilterProxyModel* sorted_ = nullptr;
    QTableView* table_ = nullptr;
    BackgroundJob<std::vector<ClassAnswer>> job_;
};

}  // namespace pidmodel
