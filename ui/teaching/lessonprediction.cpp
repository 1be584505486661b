// The lesson panel's prediction: the question's choices or number, what the
// student predicted, and the verdict on it once the page has run.
#include "ui/teaching/lessonpanel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QVBoxLayout>

#include "display/qtext.h"

namespace pidmodel {

// Builds a lesson page's prediction controls, reads back what was entered, and turns the run's
// figures into a verdict and a result line. For a page with a prediction, BuildPrediction leaves
// either group_ set for radio choices, or number_ and dontKnow_ set for a number, and the other
// methods tell the two apart by group_ being null. Predicted has to hold first: PredictionText and
// Judge read the controls without checking that something was entered. ShowDone writes the outcome
// from a PageProgress such as Judge returns.
void LessonPanel::BuildPrediction()
{
    // Taking an item out of a layout frees neither the item nor its widget, so both are deleted
    // here.
    while (QLayoutItem* item = choicesLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    delete group_;
    // The deleted row took the field and the check box with it, so the pointers are cleared before
    // the early return below. group_ also has to be null on a number page, or Predicted would look
    // for a checked choice.
    group_ = nullptr;
    number_ = nullptr;
    dontKnow_ = nullptr;
    const std::optional<Prediction>& prediction = Page().prediction;
    question_->setVisible(prediction.has_value());
    choices_->setVisible(prediction.has_value());
    if (!prediction) {
        return;
    }
    question_->setText(ToQString(prediction->question) + ":");
    if (prediction->kind == Prediction::Kind::Number) {
        auto* row = new QWidget(choices_);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        number_ = new QLineEdit(row);
        number_->setObjectName("LessonNumber");
        // The question is the field's name: a screen reader reads it with the field.
        number_->setAccessibleName(ToQString(prediction->question));
        question_->setBuddy(number_);
        // The tolerance is a fraction: 0.05 is shown as 5 %.
        number_->setToolTip(PlainToolTip(
            QString("Your prediction, a number in %1; right within %2 % of what the run measures")
                .arg(prediction->unit.empty() ? QString("the figure's unit")
                                              : ToQString(prediction->unit))
                .arg(prediction->tolerance * 100.0)));
        dontKnow_ = new QCheckBox(kDontKnowText, row);
        dontKnow_->setObjectName("LessonDontKnow");
        dontKnow_->setToolTip("Run without a prediction: the page shows the answer");
        layout->addWidget(number_);
        auto* unit = new QLabel(ToQString(prediction->unit), row);
        unit->setTextFormat(Qt::PlainText);
        layout->addWidget(unit);
        layout->addWidget(dontKnow_);
        layout->addStretch(1);
        choicesLayout_->addWidget(row);
        connect(number_, &QLineEdit::textChanged, this, &LessonPanel::UpdateControls);
        connect(dontKnow_, &QCheckBox::toggled, this, &LessonPanel::UpdateControls);
        OrderChoices({number_, dontKnow_});
        return;
    }
    group_ = new QButtonGroup(this);
    const std::vector<std::string> labels = ChoiceLabels(*prediction);
    // Runs one step past the labels to add the "don't know" button: with three labels, i goes from
    // 0 to 3, and 3 makes that button.
    for (std::size_t i = 0; i <= labels.size(); ++i) {
        const bool last = i == labels.size();
        auto* button = new QRadioButton(
            last ? QString(kDontKnowText) : PlainCaption(ToQString(labels[i])), choices_);
        button->setObjectName(last ? QString("LessonDontKnow") : QString("LessonChoice%1").arg(i));
        button->setToolTip(last ? "Run without a prediction: the page shows the answer"
                                : "Your prediction");
        // Each choice is read with the question it answers.
        button->setAccessibleDescription(ToQString(prediction->question));
        // A choice's id is its label's index, which PredictionText and Judge use to look it up
        // again.
        group_->addButton(button, last ? kDontKnow : int(i));
        choicesLayout_->addWidget(button);
    }
    connect(group_, &QButtonGroup::idToggled, this, &LessonPanel::UpdateControls);
    std::vector<QWidget*> buttons;
    for (QAbstractButton* button : group_->buttons()) {
        buttons.push_back(button);
    }
    OrderChoices(buttons);
}

// A page's choices, made for each page, come after its text and before
// "Run" in the order of Tab, as they are read, not after the panel's buttons.
void LessonPanel::OrderChoices(const std::vector<QWidget*>& choices)
{
    // Each call puts one choice right after the widget before it, so choices a and b give text_,
    // a, b.
    QWidget* before = text_;
    for (QWidget* choice : choices) {
        QWidget::setTabOrder(before, choice);
        before = choice;
    }
}

bool LessonPanel::Predicted() const
{
    if (!Page().prediction) {
        return true;
    }
    if (group_ != nullptr) {
        // QButtonGroup gives -1 while no button is checked.
        return group_->checkedId() != -1;
    }
    if (dontKnow_->isChecked()) {
        return true;
    }
    bool ok = false;
    // Parsed in the C locale, so "2.5" is read the same whatever the system's language. Empty or
    // malformed text leaves ok false.
    const double value = QLocale::c().toDouble(number_->text().trimmed(), &ok);
    // "inf" and "nan" parse as numbers, so ok alone would let them through.
    return ok && std::isfinite(value);
}

QString LessonPanel::PredictionText() const
{
    const Prediction& prediction = *Page().prediction;
    if (group_ != nullptr) {
        const int id = group_->checkedId();
        // An id of -1 would index outside the labels, so a button must be checked by now.
        return id == kDontKnow ? QString(kDontKnowText) : ToQString(ChoiceLabels(prediction)[id]);
    }
    if (dontKnow_->isChecked()) {
        return kDontKnowText;
    }
    return number_->text().trimmed() +
           (prediction.unit.empty() ? "" : " " + ToQString(prediction.unit));
}

PageProgress LessonPanel::Judge(const PredictionAnswer& answer) const
{
    const Prediction& prediction = *Page().prediction;
    PageProgress progress;
    progress.prediction = PredictionText();
    progress.measured = ToQString(FigureWithUnit(prediction.figure.key, answer.value));
    // Recognised by its text, which covers the radio button and the check box alike.
    const bool dontKnow = progress.prediction == kDontKnowText;
    // The measured figure is still returned, but nothing is judged.
    if (dontKnow || !answer.unsound.empty()) {
        return progress;
    }
    bool right = false;
    if (group_ != nullptr) {
        // The id is a label's index here, since "don't know" has returned above.
        right = ChoiceRight(answer, std::size_t(group_->checkedId()));
    } else {
        right = NumberRight(prediction, answer, QLocale::c().toDouble(number_->text().trimmed()));
    }
    progress.verdict = right ? PredictionVerdict::Right : PredictionVerdict::NotRight;
    return progress;
}

void LessonPanel::ShowDone(const PageProgress& progress)
{
    stage_ = Stage::Done;
    const std::optional<Prediction>& prediction = Page().prediction;
    QString text;
    if (prediction) {
        const FigureLabel label = LabelOf(prediction->figure.key);
        text = QString("%1: %2.").arg(ToQString(label.name), progress.measured);
        const PredictionAnswer answer = AnswerTo(*prediction, *figures_);
        if (prediction->kind == Prediction::Kind::Compare && answer.than) {
            // One arg call fills its markers together, so a "%1" inside a page title is not
            // replaced.
            text = QString("%1: %2, against %3 on \u201c%4\u201d.")
                       .arg(ToQString(label.name), progress.measured,
                            ToQString(FigureWithUnit(prediction->figure.key, answer.than)),
                            ToQString(lesson_->pages[prediction->than->page].title));
        }
        // Without a right choice to name, the measured figure itself is the answer.
        const QString answerText =
            !answer.right ? progress.measured : ToQString(ChoiceLabels(*prediction)[*answer.right]);
        if (progress.verdict == PredictionVerdict::None) {
            text += QString(" The answer: %1.").arg(answerText);
        } else if (progress.verdict == PredictionVerdict::Right) {
            text += QString(" Your prediction, %1, was right.").arg(progress.prediction);
        } else {
            text += QString(" Your prediction, %1, was not right: the answer is %2.")
                        .arg(progress.prediction, answerText);
        }
    } else {
        text = "The page has run.";
    }
    result_->setText(text);
    const bool wrong = progress.verdict == PredictionVerdict::NotRight;
    // An empty style sheet clears the colour left by an earlier verdict.
    result_->setStyleSheet(progress.verdict == PredictionVerdict::None ? QString()
                           : wrong ? QString("color: #a03000; font-weight: bold")
                                   : QString("color: #106010; font-weight: bold"));
    explanation_->ShowMarkdown(Quoted(Page().explanation));
    explanation_->setVisible(!Page().explanation.pieces.empty());
}

}  // namespace pidmodel
