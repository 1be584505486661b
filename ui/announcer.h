// News a screen reader is told of where the student is: a verdict shown in
// a window the student is not in, said without moving their focus.
#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace pidmodel {

class Announcer : public QObject {
    Q_OBJECT

public:
    /// The one announcer of the program.
    static Announcer& Instance();

    /// Tells a screen reader that `where` now shows `text`: an alert on it
    /// (where the toolkit has a reader to tell), and `announced`.
    void Announce(QWidget& where, const QString& text);

signals:
    /// Each announcement, for whoever listens beside the screen reader.
    void announced(QWidget* where, const QString& text);

private:
    Announcer() = default;
};

}  // namespace pidmodel
