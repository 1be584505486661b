/*
 * Keeps graded answers in an SQLite file through Qt SQL and exports each student's best attempt at
 * each challenge as CSV. Open gives every book its own named connection, checks that the file may
 * be used and makes the tables in an empty one before it hands the book out. Record finds or makes
 * the challenge's row, then stores each answer in a transaction of its own. The export reads the
 * tables into memory and chooses there. A book holds just its connection's name, and the writing
 * functions report failure as text, where empty means success.
 */
#include "report/gradebook.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <atomic>
#include <map>
#include <sstream>
#include <tuple>

#include "core/numbertext.h"
#include "report/classreport.h"

namespace pidmodel {
namespace {

// The statements run in this order. RecordOne's ON CONFLICT clause names the same three columns as
// attempt's UNIQUE constraint, so the two must change together. Figures are tied to goals by the
// key's text, not by position.
const char* const kSchema[] = {
    "CREATE TABLE challenge(id INTEGER PRIMARY KEY, digest TEXT NOT NULL UNIQUE, "
    "title TEXT NOT NULL)",
    "CREATE TABLE goal(challenge_id INTEGER NOT NULL REFERENCES challenge(id), "
    "position INTEGER NOT NULL, key TEXT NOT NULL, PRIMARY KEY(challenge_id, position))",
    "CREATE TABLE attempt(id INTEGER PRIMARY KEY, "
    "challenge_id INTEGER NOT NULL REFERENCES challenge(id), student TEXT NOT NULL, "
    "file TEXT NOT NULL, content_digest TEXT NOT NULL, file_time TEXT NOT NULL, "
    "graded_at TEXT NOT NULL, graded INTEGER NOT NULL, passed INTEGER NOT NULL, "
    "goals_met INTEGER NOT NULL, reason TEXT NOT NULL, peak_voltage_V REAL, "
    "notes TEXT NOT NULL, UNIQUE(challenge_id, file, content_digest))",
    "CREATE TABLE figure(attempt_id INTEGER NOT NULL REFERENCES attempt(id), "
    "key TEXT NOT NULL, value REAL, met INTEGER NOT NULL, PRIMARY KEY(attempt_id, key))",
};

std::string Failed(const char* what, const QSqlError& error)
{
    std::string text = what;
    text += ": ";
    text += error.text().toStdString();
    return text;
}

// The goals' column keys, as the class table names them.
std::vector<std::string> GoalColumns(const Challenge& challenge)
{
    // The index in this list becomes the goal's `position` in the database, and so the order of
    // the exported columns.
    std::vector<std::string> keys;
    for (const Goal& goal : JudgedGoals(challenge.goals, std::nullopt)) {
        keys.push_back(GoalColumn(goal));
    }
    return keys;
}

// Why the open database is not a gradebook this program can keep; empty
// when it is one, or an empty file to make one in.
std::string Foreign(QSqlDatabase& db)
{
    QSqlQuery query(db);
    // SQLite reads a file only when first asked something, so a file that is no database opens
    // without complaint and fails here.
    if (!query.exec("PRAGMA application_id") || !query.next()) {
        return "it is not a gradebook (" + query.lastError().text().toStdString() + ")";
    }
    const int application = query.value(0).toInt();
    if (!query.exec("PRAGMA user_version") || !query.next()) {
        return Failed("its schema cannot be read", query.lastError());
    }
    const int version = query.value(0).toInt();
    QSqlQuery tables(db);
    // A new file has no schema entries. If the count cannot be read, the file is not taken as
    // empty and must pass the test of its id.
    tables.exec("SELECT count(*) FROM sqlite_schema");
    const bool empty = tables.next() && tables.value(0).toInt() == 0;
    // 0 is SQLite's own default id. An empty database that carries some other program's id is not
    // adopted; it goes on to the next test.
    if (empty && application == 0) {
        return {};
    }
    if (application != Gradebook::kApplicationId) {
        return "it is an SQLite database, but not a gradebook";
    }
    // Just a higher version is refused; an equal or lower one passes.
    if (version > Gradebook::kSchemaVersion) {
        return "it was written by a later version of this program (schema " +
               std::to_string(version) + ")";
    }
    return {};
}

// Does nothing where the file already holds any table, so Open can call it each time. Foreign must
// have passed the file first, since this writes to it.
std::string MakeSchema(QSqlDatabase& db)
{
    QSqlQuery query(db);
    if (!query.exec("SELECT count(*) FROM sqlite_schema") || !query.next() ||
        query.value(0).toInt() > 0) {
        return {};
    }
    // The tables and the two numbers that mark the file are committed together, so a failure part
    // way does not leave a half-made gradebook behind.
    if (!db.transaction()) {
        return Failed("cannot begin", db.lastError());
    }
    for (const char* statement : kSchema) {
        if (!query.exec(statement)) {
            db.rollback();
            return Failed("cannot make the schema", query.lastError());
        }
    }
    query.exec(QString("PRAGMA application_id = %1").arg(Gradebook::kApplicationId));
    query.exec(QString("PRAGMA user_version = %1").arg(Gradebook::kSchemaVersion));
    return db.commit() ? std::string() : Failed("cannot make the schema", db.lastError());
}

// The challenge's row, made with its goals where it is new; -1 on failure.
int ChallengeId(QSqlDatabase& db, const Challenge& challenge)
{
    QSqlQuery query(db);
    query.prepare("SELECT id FROM challenge WHERE digest = ?");
    query.addBindValue(QString::fromStdString(challenge.digest));
    // A challenge is known by its digest alone. When it is found, its kept title and goals stay as
    // they were.
    if (query.exec() && query.next()) {
        return query.value(0).toInt();
    }
    // The challenge and its goals go in together. A row left without its goals would be found by
    // digest the next time, and the goals would never be added.
    if (!db.transaction()) {
        return -1;
    }
    query.prepare("INSERT INTO challenge(digest, title) VALUES (?, ?)");
    query.addBindValue(QString::fromStdString(challenge.digest));
    query.addBindValue(QString::fromStdString(challenge.title));
    if (!query.exec()) {
        db.rollback();
        return -1;
    }
    // Read now, because the loop below prepares the same query again for other inserts.
    const int id = query.lastInsertId().toInt();
    const std::vector<std::string> keys = GoalColumns(challenge);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        query.prepare("INSERT INTO goal(challenge_id, position, key) VALUES (?, ?, ?)");
        query.addBindValue(id);
        query.addBindValue(int(i));
        query.addBindValue(QString::fromStdString(keys[i]));
        if (!query.exec()) {
            db.rollback();
            return -1;
        }
    }
    // Ids given by SQLite here start at 1, so -1 is free to mean failure.
    return db.commit() ? id : -1;
}

// A challenge kept, with its goals' keys in their order.
struct KeptChallenge {
    // KeptChallenges fills these fields by position, so their order matters.
    int id = 0;
    QString title;
    QString digest;
    std::vector<QString> keys;
};

// One attempt as the export weighs it, with its figures by key.
struct KeptAttempt {
    // KeptAttempts fills these fields by position too; a field added in the middle would shift the
    // rest.
    int id = 0;
    int challenge = 0;
    QString student;  ///< its student, or its file where it names none
    bool passed = false;
    int met = 0;
    // UTC in ISO form with milliseconds, so comparing the texts compares the times.
    QString gradedAt;
    // An entry without a value is a figure that was undefined when graded; FigureText writes it
    // just like a missing key.
    std::map<QString, std::optional<double>> figures;
    /// Whether this attempt is better than `other`: passed before not, then
    /// more goals met, then graded later.
    /// The figure under `key` as the class table writes it; empty where undefined.
    [[nodiscard]] std::string FigureText(const QString& key) const
    {
        const auto found = figures.find(key);
        return found != figures.end() && found->second ? ExactText(*found->second) : std::string();
    }
    [[nodiscard]] bool Beats(const KeptAttempt& other) const
    {
        // The first difference decides: a passed attempt with 2 goals met beats a failed one with
        // 3. All answers of one Record call share their `gradedAt`, so the id settles a tie
        // between them and the later row wins.
        return std::tie(passed, met, gradedAt, id) >
               std::tie(other.passed, other.met, other.gradedAt, other.id);
    }
};

std::vector<KeptChallenge> KeptChallenges(QSqlDatabase& db)
{
    std::vector<KeptChallenge> kept;
    QSqlQuery query(db);
    // The digest as second key gives challenges with the same title a steady order from one export
    // to the next.
    query.exec("SELECT id, title, digest FROM challenge ORDER BY title, digest");
    while (query.next()) {
        kept.push_back(
            {query.value(0).toInt(), query.value(1).toString(), query.value(2).toString(), {}});
    }
    // The goals are read in a second pass because preparing the query again ends the result the
    // first loop was stepping through.
    for (KeptChallenge& challenge : kept) {
        query.prepare("SELECT key FROM goal WHERE challenge_id = ? ORDER BY position");
        query.addBindValue(challenge.id);
        query.exec();
        while (query.next()) {
            challenge.keys.push_back(query.value(0).toString());
        }
    }
    return kept;
}

std::map<int, KeptAttempt> KeptAttempts(QSqlDatabase& db)
{
    std::map<int, KeptAttempt> kept;
    QSqlQuery query(db);
    // An attempt without a student goes under its file, so two nameless files stay two rows of the
    // export instead of merging into one.
    query.exec(
        "SELECT id, challenge_id, CASE WHEN student = '' THEN file ELSE student END, passed, "
        "goals_met, graded_at FROM attempt");
    while (query.next()) {
        const int id = query.value(0).toInt();
        kept[id] = {id,
                    query.value(1).toInt(),
                    query.value(2).toString(),
                    query.value(3).toBool(),
                    query.value(4).toInt(),
                    query.value(5).toString(),
                    {}};
    }
    // Runs after the attempts are in the map, so that each figure joins an entry already filled.
    query.exec("SELECT attempt_id, key, value FROM figure");
    while (query.next()) {
        const QVariant value = query.value(2);
        kept[query.value(0).toInt()].figures[query.value(1).toString()] =
            value.isNull() ? std::nullopt : std::optional<double>(value.toDouble());
    }
    return kept;
}

// Each challenge's columns' heading: its title, with its digest's head
// where two challenges share a title.
std::vector<QString> ChallengeHeadings(const std::vector<KeptChallenge>& challenges)
{
    std::map<QString, int> uses;
    for (const KeptChallenge& challenge : challenges) {
        ++uses[challenge.title];
    }
    std::vector<QString> headings;
    for (const KeptChallenge& challenge : challenges) {
        // Two challenges titled `Motor` become, for instance, `Motor [3fa94c1b]` and `Motor
        // [90d2e7aa]`; a title used once stays bare. Headings keep the order of `challenges`, and
        // ExportCsv pairs them by index.
        headings.push_back(uses[challenge.title] > 1
                               ? challenge.title + " [" + challenge.digest.left(8) + "]"
                               : challenge.title);
    }
    return headings;
}

std::string Cell(const QString& text)
{
    return CsvCell(text.toStdString());
}

// When `file` was last changed, UTC; empty where it cannot be told.
QString FileTime(const std::string& file)
{
    const QDateTime time = QFileInfo(QString::fromStdString(file)).lastModified();
    // The empty text is deliberate: a null QString would be bound as NULL, which the NOT NULL
    // column `file_time` refuses.
    return time.isValid() ? time.toUTC().toString(Qt::ISODateWithMs) : QString("");
}

}  // namespace

Gradebook::Gradebook(QString connection) : connection_(std::move(connection)) {}

Gradebook::~Gradebook()
{
    // `false` keeps a closed connection from being opened just to close it. The handle is a
    // temporary that is gone by the next line, as removeDatabase wants no handle still in use.
    QSqlDatabase::database(connection_, false).close();
    QSqlDatabase::removeDatabase(connection_);
}

GradebookOpen Gradebook::Open(const QString& path)
{
    if (!QSqlDatabase::isDriverAvailable("QSQLITE")) {
        return {nullptr, "Qt SQL's SQLite driver is not installed (Debian: libqt6sql6-sqlite)"};
    }
    // Adding a connection under a name in use would replace the earlier one, so each opening
    // counts up to a new name.
    static std::atomic<int> opened = 0;
    const QString name = QString("gradebook-%1").arg(++opened);
    // Declared before `db` on purpose: on an early return `db` is destroyed first, and then the
    // book's destructor removes the connection.
    std::unique_ptr<Gradebook> book(new Gradebook(name));
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
    db.setDatabaseName(path);
    if (QFileInfo(path).isDir() || !db.open()) {
        return {nullptr, "cannot open it: " + db.lastError().text().toStdString()};
    }
    // SQLite leaves foreign keys unchecked unless each connection asks for them, and ignores the
    // request inside a transaction, so it comes before MakeSchema.
    QSqlQuery(db).exec("PRAGMA foreign_keys = ON");
    // Checked before anything is made, so another program's database is turned away without tables
    // being added to it.
    if (std::string why = Foreign(db); !why.empty()) {
        return {nullptr, why};
    }
    if (std::string why = MakeSchema(db); !why.empty()) {
        return {nullptr, why};
    }
    return {std::move(book), {}};
}

std::string Gradebook::Record(const Challenge& challenge, const std::vector<ClassAnswer>& answers,
                              const std::function<void(std::size_t)>& recorded)
{
    QSqlDatabase db = QSqlDatabase::database(connection_);
    const int id = ChallengeId(db, challenge);
    if (id < 0) {
        return Failed("cannot keep the challenge", db.lastError());
    }
    // Taken once, so all answers of this call carry the same time.
    const QString gradedAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    for (std::size_t i = 0; i < answers.size(); ++i) {
        // The first failure ends the call, but answers before it are already committed. Recording
        // the same list again passes over those and goes on with the rest.
        if (std::string why = RecordOne(id, answers[i], gradedAt); !why.empty()) {
            return why;
        }
        // Called once the answer's transaction is through, also for an answer that was already in
        // the book.
        if (recorded) {
            recorded(i);
        }
    }
    return {};
}

std::string Gradebook::RecordOne(int challengeId, const ClassAnswer& answer,
                                 const QString& gradedAt)
{
    QSqlDatabase db = QSqlDatabase::database(connection_);
    // The attempt and its figures stand or fall together.
    if (!db.transaction()) {
        return Failed("cannot begin", db.lastError());
    }
    const bool graded = answer.report && answer.report->Graded();
    QSqlQuery query(db);
    // The same file with the same digest at the same challenge leaves the first row untouched, its
    // time and student included. A changed digest makes a new attempt beside the old one.
    query.prepare(
        "INSERT INTO attempt(challenge_id, student, file, content_digest, file_time, "
        "graded_at, graded, passed, goals_met, reason, peak_voltage_V, notes) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
        "ON CONFLICT(challenge_id, file, content_digest) DO NOTHING");
    // Values are bound by position, so these twelve calls must keep the order of the column list
    // above.
    query.addBindValue(challengeId);
    query.addBindValue(QString::fromStdString(answer.student));
    query.addBindValue(QString::fromStdString(answer.file));
    query.addBindValue(QString::fromStdString(answer.contentDigest));
    query.addBindValue(FileTime(answer.file));
    query.addBindValue(gradedAt);
    query.addBindValue(int(graded));
    query.addBindValue(int(answer.Passed()));
    query.addBindValue(answer.GoalsMet());
    query.addBindValue(QString::fromStdString(answer.Reason()));
    // A null variant of type double stores NULL, which keeps an unmeasured voltage apart from 0 V.
    query.addBindValue(graded && answer.report->metrics
                           ? QVariant(answer.report->metrics->peakVoltage)
                           : QVariant(QMetaType::fromType<double>()));
    query.addBindValue(QString::fromStdString(ClassNotes(answer)));
    if (!query.exec()) {
        db.rollback();
        return Failed("cannot keep an answer", query.lastError());
    }
    // No row is affected when the attempt was already kept; its figures are there already, and the
    // last insert id would not be this attempt's.
    if (query.numRowsAffected() == 1 && graded) {
        const QVariant attempt = query.lastInsertId();
        for (const GoalResult& goal : answer.report->goals) {
            QSqlQuery figure(db);
            figure.prepare("INSERT INTO figure(attempt_id, key, value, met) VALUES (?, ?, ?, ?)");
            figure.addBindValue(attempt);
            // Must be the same name GoalColumns put in the goal table, since the export looks
            // figures up by it.
            figure.addBindValue(QString::fromStdString(GoalColumn(goal.goal)));
            figure.addBindValue(goal.value ? QVariant(*goal.value)
                                           : QVariant(QMetaType::fromType<double>()));
            figure.addBindValue(int(goal.met));
            if (!figure.exec()) {
                // Takes back the attempt's row as well, so the answer can be recorded afresh
                // later.
                db.rollback();
                return Failed("cannot keep a figure", figure.lastError());
            }
        }
    }
    return db.commit() ? std::string() : Failed("cannot keep an answer", db.lastError());
}

std::string Gradebook::ExportCsv(std::string& error) const
{
    QSqlDatabase db = QSqlDatabase::database(connection_);
    const std::vector<KeptChallenge> challenges = KeptChallenges(db);
    const std::map<int, KeptAttempt> attempts = KeptAttempts(db);
    if (db.lastError().isValid()) {
        error = Failed("cannot read the gradebook", db.lastError());
        return {};
    }
    // The best attempt of each student at each challenge.
    std::map<QString, std::map<int, const KeptAttempt*>> best;
    // `best` holds pointers into `attempts`, which therefore has to stay unchanged until the rows
    // are written. A new slot starts as null and takes the first attempt; later ones replace it
    // only if they beat it.
    for (const auto& [id, attempt] : attempts) {
        const KeptAttempt*& kept = best[attempt.student][attempt.challenge];
        if (kept == nullptr || attempt.Beats(*kept)) {
            kept = &attempt;
        }
    }
    const std::vector<QString> headings = ChallengeHeadings(challenges);
    std::ostringstream csv;
    csv << "student";
    for (std::size_t c = 0; c < challenges.size(); ++c) {
        csv << ',' << Cell(headings[c] + ": passed");
        for (const QString& key : challenges[c].keys) {
            csv << ',' << Cell(headings[c] + ": " + key);
        }
    }
    csv << "\r\n";
    for (const auto& [student, byChallenge] : best) {
        csv << Cell(student);
        // Goes through challenges and keys in the same order as the header, so each cell falls
        // under its heading.
        for (const KeptChallenge& challenge : challenges) {
            const auto found = byChallenge.find(challenge.id);
            const KeptAttempt* attempt = found == byChallenge.end() ? nullptr : found->second;
            // Blank means the student never tried this challenge, "no" that the best attempt did
            // not pass.
            csv << ',' << (attempt == nullptr ? "" : attempt->passed ? "yes" : "no");
            for (const QString& key : challenge.keys) {
                csv << ',' << (attempt == nullptr ? std::string() : attempt->FigureText(key));
            }
        }
        csv << "\r\n";
    }
    return csv.str();
}

int Gradebook::Attempts() const
{
    QSqlQuery query(QSqlDatabase::database(connection_));
    // A failed query also counts as 0, so the result alone does not tell an empty book from one
    // that cannot be read.
    return query.exec("SELECT count(*) FROM attempt") && query.next() ? query.value(0).toInt() : 0;
}

}  // namespace pidmodel
