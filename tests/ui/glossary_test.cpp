/*
 * Holds the entries of Glossary() against two places that must agree with them: the README's
 * glossary section and the tooltips of live windows. The README is compared as text with its
 * whitespace evened out. For the windows, the fixture opens the trend, the loop options and the
 * lab, WordsOf gathers what each shows and what its tooltips say, and a term found in the first
 * must have its meaning in the second.
 */
#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>

#include "display/glossary.h"
#include "display/qtext.h"
#include "tests/ui/uifixture.h"
#include "ui/lab/tuninglab.h"
#include "ui/loopoptionswindow.h"
#include "ui/trendwindow.h"

namespace pidmodel {
namespace {

// Turns each run of whitespace, line breaks included, into one space, so a README entry wrapped
// over several lines still matches its one-line meaning.
QString Collapsed(QString text)
{
    return text.replace(QRegularExpression("\\s+"), " ");
}

// The README's glossary gives each term in the words of the tooltips.
TEST(Glossary, TheReadmeExplainsEachTermInTheTooltipsWords)
{
    QFile file(QString(PIDMODEL_SOURCE_DIR) + "/README.md");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString readme = Collapsed(QString::fromUtf8(file.readAll()));
    const qsizetype glossary = readme.indexOf("## Glossary");
    ASSERT_GE(glossary, 0);
    for (const GlossaryEntry& entry : Glossary()) {
        const QString line =
            "- **" + ToQString(entry.term) + "**: " + Collapsed(ToQString(entry.meaning));
        // The search starts at the heading, so the same words earlier in the README don't count. A
        // missing line gives -1, which is below the heading's position and fails.
        EXPECT_GE(readme.indexOf(line, glossary), glossary) << line.toStdString();
    }
}

// What a window shows in words, and what its tooltips say.
struct Words {
    QString shown;
    QString tips;
};

// Covers widgets at any depth but skips hidden ones, so pages of tabs not in front are left out.
// The line break after each text keeps neighbours from running together into a false match.
Words WordsOf(const QWidget& window)
{
    Words words;
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&window)) {
            continue;
        }
        words.tips += PlainTip(widget->toolTip()) + "\n";
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            words.shown += label->text() + "\n";
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            words.shown += button->text() + "\n";
        } else if (const auto* box = qobject_cast<const QComboBox*>(widget)) {
            // Every choice counts as shown, not just the current one, and each may carry a tooltip
            // of its own.
            for (int i = 0; i < box->count(); ++i) {
                words.shown += box->itemText(i) + "\n";
                words.tips += PlainTip(box->itemData(i, Qt::ToolTipRole).toString()) + "\n";
            }
        }
    }
    return words;
}

class GlossaryWindows : public UiTest {
protected:
    // Windows opened earlier may have taken the focus, so the main window is made active again
    // before it gets the shortcut.
    void Open(Qt::Key key)
    {
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        QTest::keyClick(form.get(), key, Qt::ControlModifier);
    }
};

// Wherever a window shows a term of the glossary, one of its tooltips explains it.
TEST_F(GlossaryWindows, EachTermShownIsExplainedInItsWindow)
{
    // Moves the setpoint and runs the loop first, so the trend has a recording when its texts are
    // read.
    Find<QScrollBar>(kSetpointBarName)->setValue(1500);
    for (int i = 0; i < 200; ++i) {
        form->live().Tick();
    }
    QTest::mouseClick(Find<QPushButton>(kTrendButtonName), Qt::LeftButton);
    form->trendWindow()->Refresh();
    Open(Qt::Key_L);
    Open(Qt::Key_T);
    form->tuningLab()->WaitForMap();
    form->tuningLab()->findChild<QPushButton*>("RelayTest")->click();
    int explained = 0;
    const auto look = [&](const QWidget* window) {
        ASSERT_NE(window, nullptr);
        const Words words = WordsOf(*window);
        for (const GlossaryEntry& entry : Glossary()) {
            // The word boundaries keep a term from matching inside a longer word, as "gain" would
            // in "again". Case is ignored for the term, but the meaning must appear in a tooltip
            // exactly as written.
            const QRegularExpression term(
                "\\b" + QRegularExpression::escape(ToQString(entry.term)) + "\\b",
                QRegularExpression::CaseInsensitiveOption);
            if (!words.shown.contains(term)) {
                continue;
            }
            ++explained;
            EXPECT_TRUE(words.tips.contains(ToQString(entry.meaning)))
                << window->objectName().toStdString() << " shows \"" << entry.term
                << "\" with no tooltip that explains it";
        }
    };
    look(form->trendWindow());
    look(form->loopOptionsWindow());
    look(form->tuningLab());
    // The lab is looked at a second time because the first look passed over this tab's page while
    // it was hidden.
    form->tuningLab()->findChild<QTabWidget*>("LabViews")->setCurrentIndex(2);  // Tune
    look(form->tuningLab());
    EXPECT_GT(explained, 0);  // the texts were there to look at
}

}  // namespace
}  // namespace pidmodel
