// Reading settings.xml, numbers in settings, table names in statements, and the top-level error box.
#include "app/settings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTimer>

#include "app/decimal.h"
#include "app/portena_error.h"
#include "portena_test_support.h"
#include "rooms/room_statements.h"

using namespace portena;
using namespace portena_test;

namespace {

// Writes settings.xml with this text and reads it; returns the error text, empty on success.
QString read_text(Workspace &work, const QByteArray &xml, Settings &settings) {
  // The read below uses the bare name, so it finds this file only when the workspace folder is the
  // current directory.
  QFile file(work.path("settings.xml"));
  file.open(QIODevice::WriteOnly);
  file.write(xml);
  file.close();
  // Only PortenaError is turned into text; any other exception leaves the test and fails it.
  try {
    ReadingXMLFile(QStringLiteral("settings.xml"), settings);
  } catch (const PortenaError &error) {
    return error.text();
  }
  return {};
}

// Every element except appname, with <sqlitedbase> last so that the tests can cut the database
// group off with indexOf and left, or take it alone with mid; admincard's leading zeros show that
// the value is kept as text.
const QByteArray kBody =
    "<admincard>0042</admincard><numberofrights>1</numberofrights><starthour>2</starthour>"
    "<startminute>3</startminute><finalhour>4</finalhour><finalminute>5</finalminute><daysofweek>6</"
    "daysofweek>"
    "<sqlitedbase><dbname>x.db</dbname><dbpath>/data/rooms.db</dbpath><tableroom>sobe</tableroom></"
    "sqlitedbase>";

// A counter whose event handler fails; the error must stop at the application.
class FailingObject : public QObject {
 public:
  // Only QEvent::User throws; every other event goes to QObject so that the object behaves
  // normally otherwise.
  bool event(QEvent *event) override {
    if (event->type() == QEvent::User) throw PortenaError(QStringLiteral("handler failed"));
    return QObject::event(event);
  }
};

}  // namespace

class SettingsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // The nested <appname> comes before the direct ones, so "Desk A" shows that nested elements are
  // skipped and the first direct child wins.
  void readsFirstDirectChildOfAnyRoot() {
    Workspace work;
    Settings s;
    // Root of any name, any order, first of a repeated element, other elements and nested ones ignored.
    const QByteArray xml = "<?xml version=\"1.0\"?><whatever><other>1</other>" + kBody +
                           "<group><appname>nested</appname></group>"
                           "<appname>Desk A</appname><appname>Desk B</appname></whatever>";
    QCOMPARE(read_text(work, xml, s), QString());
    QCOMPARE(s.appName, QStringLiteral("Desk A"));
    // "0042" keeps its zeros: settings are stored as text, and numbers are parsed later by
    // to_decimal.
    QCOMPARE(s.AdminCard, QStringLiteral("0042"));
    QCOMPARE(s.DaysOfWeek, QStringLiteral("6"));
    QCOMPARE(s.SqliteDbName, QStringLiteral("x.db"));
    QCOMPARE(s.SqliteDbPath, QStringLiteral("/data/rooms.db"));
    QCOMPARE(s.SqlTableRoom, QStringLiteral("sobe"));
  }

  void refusesBadDocuments_data() {
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("error");
    // <admincard> is never closed before </r>, which sits on the third line of the text, so the
    // reported line comes from the parser's position.
    QTest::newRow("not well-formed") << QByteArray("<r>\n<appname>A</appname>\n<admincard>1</r>")
                                     << "settings.xml: neispravan XML dokument, red 3";
    // An empty file has no root element and gets the general message with no line.
    QTest::newRow("empty file") << QByteArray() << "settings.xml: neispravan XML dokument";
    QTest::newRow("missing element") << QByteArray("<r>" + kBody + "</r>")
                                     << "settings.xml: nedostaje element <appname>";
    QTest::newRow("empty element") << QByteArray("<r><appname>A</appname>" +
                                                 QByteArray(kBody).replace("<finalhour>4</finalhour>",
                                                                           "<finalhour></finalhour>") +
                                                 "</r>")
                                   << "settings.xml: element <finalhour> (red 1) nema tekst";
    // A newline and blanks count as no text, the same as an empty element.
    QTest::newRow("blank element") << QByteArray("<r><appname>A</appname>" +
                                                 QByteArray(kBody).replace("0042", "\n  ") + "</r>")
                                   << "settings.xml: element <admincard> (red 1) nema tekst";
    // Checked as a substring, so this row matches whatever prefix the message carries.
    QTest::newRow("element instead of text") << QByteArray("<r><appname><b>A</b></appname>" + kBody + "</r>")
                                             << "element <appname> (red 1) nema tekst";
    // Cutting at <sqlitedbase> drops the whole group, so the group itself is reported, not its
    // children.
    QTest::newRow("no database group")
        << QByteArray("<r><appname>A</appname>" + kBody.left(kBody.indexOf("<sqlitedbase>")) + "</r>")
        << "settings.xml: nedostaje element <sqlitedbase>";
  }
  void refusesBadDocuments() {
    QFETCH(QByteArray, xml);
    QFETCH(QString, error);
    Workspace work;
    Settings s;
    const QString text = read_text(work, xml, s);
    // The actual text is printed on failure so that a changed message is visible.
    QVERIFY2(text.contains(error), qPrintable(text));
  }

  // Each element is read on its own: one that fails keeps none of the others from being read, and
  // one error names every element that failed.
  void everyElementIsReadOnItsOwn() {
    Workspace work;
    Settings s;
    // Only <starthour> is present but empty; <numberofrights> and <sqlitedbase> are absent, and
    // the remaining elements are well formed.
    const QString error = read_text(work,
                                    "<r><appname>Desk</appname><admincard>7</admincard><starthour></"
                                    "starthour><daysofweek>3</daysofweek></r>",
                                    s);
    // These fields are set although the read as a whole throws, so values reach Settings before
    // the combined error is raised.
    QCOMPARE(s.appName, QStringLiteral("Desk"));
    QCOMPARE(s.AdminCard, QStringLiteral("7"));
    QCOMPARE(s.DaysOfWeek, QStringLiteral("3"));
    QVERIFY2(error.contains("element <starthour> (red 1) nema tekst"), qPrintable(error));
    QVERIFY2(error.contains("nedostaje element <numberofrights>"), qPrintable(error));
    QVERIFY2(error.contains("nedostaje element <sqlitedbase>"), qPrintable(error));
  }

  // A desk on the site's server has every element checked as a desk on its SQLite file has: a
  // missing or empty operator card number is named at start, not found at the first login.
  void bothKindsOfDeskNameTheirFailures_data() {
    QTest::addColumn<QByteArray>("database");
    QTest::addColumn<QByteArray>("admincard");
    QTest::addColumn<QString>("error");
    // From <sqlitedbase> to the end of kBody: the whole SQLite group.
    const QByteArray sqlite = kBody.mid(kBody.indexOf("<sqlitedbase>"));
    const QByteArray site = R"(<sitedatabase host="db" name="portena" user="desk1"/>)";
    // Each kind of database gets the same two rows, with the kind's name put into the row name
    // through %s.
    for (const auto &[desk, database] : {std::pair{"sqlite", sqlite}, std::pair{"site", site}}) {
      // An empty admincard value leaves the element out entirely.
      QTest::addRow("%s, admincard missing", desk)
          << database << QByteArray() << "settings.xml: nedostaje element <admincard>";
      QTest::addRow("%s, admincard empty", desk) << database << QByteArray("<admincard></admincard>")
                                                 << "settings.xml: element <admincard> (red 1) nema tekst";
    }
    // Two failures are joined with a newline in this order: the missing card first, then the
    // refused password attribute.
    QTest::newRow("site refused as well")
        << QByteArray(R"(<sitedatabase name="portena" password="x"/>)") << QByteArray()
        << "settings.xml: nedostaje element <admincard>\n"
           "settings.xml: <sitedatabase> (red 1): lozinka se ne pise";
  }
  void bothKindsOfDeskNameTheirFailures() {
    QFETCH(QByteArray, database);
    QFETCH(QByteArray, admincard);
    QFETCH(QString, error);
    Workspace work;
    Settings s;
    // left() returns a copy, so replace() removes the card from that copy and kBody stays whole
    // for the other tests.
    const QByteArray others =
        kBody.left(kBody.indexOf("<sqlitedbase>")).replace("<admincard>0042</admincard>", "");
    const QString text =
        read_text(work, "<r><appname>A</appname>" + admincard + others + database + "</r>", s);
    // startsWith together with the equal newline count means exactly these errors appear and no
    // others, for example none about the database element.
    QVERIFY2(text.startsWith(error), qPrintable(text));
    QCOMPARE(text.count(QLatin1Char('\n')), error.count(QLatin1Char('\n')));
    // A later element is still read after the failing admincard.
    QCOMPARE(s.DaysOfWeek, QStringLiteral("6"));
  }

  // An empty caption is an empty caption: the operator card's number after it is read.
  void emptyCaption_data() {
    QTest::addColumn<QByteArray>("appname");
    QTest::newRow("empty element") << QByteArray("<appname></appname>");
    QTest::newRow("self-closing") << QByteArray("<appname/>");
    QTest::newRow("blanks") << QByteArray("<appname>  </appname>");
  }
  // Each way of writing an empty <appname> must read without error and must not shift the
  // following elements.
  void emptyCaption() {
    QFETCH(QByteArray, appname);
    Workspace work;
    Settings s;
    QCOMPARE(read_text(work, "<r>" + appname + kBody + "</r>", s), QString());
    // Trimmed because the blanks row may keep its spaces; only emptiness is required.
    QCOMPARE(s.appName.trimmed(), QString());
    QCOMPARE(s.AdminCard, QStringLiteral("0042"));
    QCOMPARE(s.SqlTableRoom, QStringLiteral("sobe"));
  }

  // A fresh workspace holds no settings.xml.
  void missingFileHasTheProgramsOwnText() {
    Workspace work;
    Settings s;
    try {
      ReadingXMLFile(QStringLiteral("settings.xml"), s);
      QFAIL("no error");
    } catch (const PortenaError &error) {
      QCOMPARE(error.text(), QStringLiteral("Ne postoji konfiguracioni fajl za ovaj program !"));
    }
  }

  // The working directory first, then the operator's configuration, then the machine's.
  void settingsFoundInOrder() {
    Workspace work;
    QDir(work.path({})).mkpath(QStringLiteral("config/portena"));
    QDir(work.path({})).mkpath(QStringLiteral("etc/portena"));
    const QStringList places = {work.path("settings.xml"), work.path("config/portena/settings.xml"),
                                work.path("etc/portena/settings.xml")};
    // QVERIFY inside the lambda returns only from the lambda, but a failed open is still recorded
    // against the test.
    auto touch = [](const QString &path) {
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
    };
    // Files are created from the last place to the first, so each newly created earlier place must
    // take over, which proves the order and not just existence.
    touch(places[2]);
    QCOMPARE(FindSettingsFile(places), places[2]);
    touch(places[1]);
    QCOMPARE(FindSettingsFile(places), places[1]);
    touch(places[0]);
    QCOMPARE(FindSettingsFile(places), places[0]);
    // A directory of that name is not a settings file.
    const QStringList directory = {work.path("config"), places[2]};
    // work.path("config") exists as a folder made by mkpath above, and it is passed over for the
    // next place.
    QCOMPARE(FindSettingsFile(directory), places[2]);
  }

  void missingEverywhereNamesThePlaces() {
    Workspace work;
    const QStringList places = {work.path("settings.xml"), QStringLiteral("/nonexistent/portena/settings.xml")};
    try {
      FindSettingsFile(places);
      QFAIL("no error");
    } catch (const PortenaError &error) {
      // The message is followed by every place tried, one per line, in the order given.
      QCOMPARE(error.text(), QStringLiteral("Ne postoji konfiguracioni fajl za ovaj program !\n") +
                                 work.path("settings.xml") + QStringLiteral("\n/nonexistent/portena/settings.xml"));
    }
  }

  void placesFollowTheXdgConfigHome_data() {
    QTest::addColumn<QByteArray>("xdg");
    QTest::addColumn<QString>("expected");
    QTest::newRow("set") << QByteArray("/srv/desk1/config") << QStringLiteral("/srv/desk1/config/portena/settings.xml");
    // When the variable is unset, the home folder's .config is used.
    QTest::newRow("unset") << QByteArray() << QDir::homePath() + QStringLiteral("/.config/portena/settings.xml");
    // A relative value is not a configuration directory by the XDG rules.
    QTest::newRow("relative") << QByteArray("config") << QDir::homePath() + QStringLiteral("/.config/portena/settings.xml");
  }
  void placesFollowTheXdgConfigHome() {
    QFETCH(QByteArray, xdg);
    QFETCH(QString, expected);
    Workspace work;
    // An empty value stands for an unset variable; the change affects the whole process.
    if (xdg.isEmpty())
      qunsetenv("XDG_CONFIG_HOME");
    else
      qputenv("XDG_CONFIG_HOME", xdg);
    const QStringList places = SettingsPlaces();
    QCOMPARE(places.size(), 3);
    // The first place is the current directory made absolute.
    QCOMPARE(places[0], QDir::current().absoluteFilePath(QStringLiteral("settings.xml")));
    QCOMPARE(places[1], expected);
    // Only the form of the machine-wide place is checked: absolute and ending in
    // portena/settings.xml.
    QVERIFY(places[2].endsWith(QStringLiteral("/portena/settings.xml")));
    QVERIFY(QDir::isAbsolutePath(places[2]));
  }

  // The register's spool lies beside the settings that were found, except beside the machine's,
  // which the operator may not write: then in the operator's state folder.
  void deskFilesBesideTheSettings() {
    Workspace work;
    qputenv("XDG_STATE_HOME", work.path("state").toUtf8());
    // A settings file in the working folder puts the desk files in that same folder.
    QCOMPARE(DeskFilesFolder(work.path("settings.xml")), work.path({}));
    QCOMPARE(DeskFilesFolder(work.path("config/portena/settings.xml")), work.path("config/portena"));
    // The machine's place, the last one, sends the files to XDG_STATE_HOME/portena instead.
    QCOMPARE(DeskFilesFolder(SettingsPlaces().last()), work.path("state/portena"));
    // No settings path falls back to the current directory.
    QCOMPARE(DeskFilesFolder(QString()), QDir::currentPath());
    qunsetenv("XDG_STATE_HOME");
    // With XDG_STATE_HOME unset the state folder is ~/.local/state.
    QCOMPARE(DeskFilesFolder(SettingsPlaces().last()), QDir::homePath() + QStringLiteral("/.local/state/portena"));
  }

  void decimals_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");
    QTest::newRow("plain") << "4660" << true << 4660;
    QTest::newRow("leading zeros") << "004660" << true << 4660;
    // Surrounding blanks are accepted, but inner letters, a 0x prefix and a point are not: base 10
    // only.
    QTest::newRow("blanks") << " 7 " << true << 7;
    QTest::newRow("negative") << "-3" << true << -3;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("letters") << "12a" << false << 0;
    QTest::newRow("hex") << "0x10" << false << 0;
    QTest::newRow("fraction") << "1.5" << false << 0;
    // Eleven digits lie beyond int's largest value, 2147483647, so the value is refused rather
    // than wrapped.
    QTest::newRow("too large") << "99999999999" << false << 0;
  }
  void decimals() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, value);
    try {
      // If the call returns for an invalid row, QVERIFY(valid) fails; if it throws for a valid
      // row, the catch fails on QVERIFY(!valid).
      QCOMPARE(to_decimal(text, QStringLiteral("Podesavanje admincard")), value);
      QVERIFY(valid);
    } catch (const PortenaError &error) {
      QVERIFY(!valid);
      // The operator card's number is never shown.
      QCOMPARE(error.text(), QStringLiteral("Podesavanje admincard nije ceo broj"));
    }
  }

  void tableNameIsAQuotedIdentifier() {
    QCOMPARE(quoted_identifier(QStringLiteral("sobe")), QStringLiteral("\"sobe\""));
    // The embedded quote is doubled, x" becomes "x""…", so the injected statement stays inside a
    // single identifier.
    QCOMPARE(
        room_sql::select_ordered(QStringLiteral("x\"; DROP TABLE sobe; --")),
        QStringList{QStringLiteral("SELECT * FROM \"x\"\"; DROP TABLE sobe; --\" ORDER BY BrojSobe ASC")});
    // update_room gives the statement as three parts: table, assignments and the key condition.
    QCOMPARE(room_sql::update_room(QStringLiteral("sobe")),
             (QStringList{"UPDATE \"sobe\"", "SET BrojSobe=:soba,PrviCitac=:citac1,ZadnjiCitac=:citac2",
                          "WHERE IDPrava=:id"}));
  }

  // The real boxes speak Serbian on their buttons too; the database's message is the smaller text.
  void boxButtonsInSerbian() {
    QStringList buttons;
    QString detail;
    // The zero timer fires inside the box's own event loop, so it must be queued before ask()
    // blocks.
    const auto answer_with = [&](QMessageBox::StandardButton pressed) {
      QTimer::singleShot(0, [&, pressed] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        // Button texts from both boxes collect into one list.
        for (QAbstractButton *button : box->buttons()) buttons << button->text();
        // Overwritten by each box, so the last box's detail is what gets checked.
        detail = box->informativeText();
        box->button(pressed)->click();
      });
    };
    WidgetMessageBoxes boxes;
    answer_with(QMessageBox::Yes);
    QVERIFY(boxes.ask(nullptr, {"Brisanje ", "?", MessageBox::Icon::Question, MessageBox::Buttons::YesNo}) ==
            Answer::Yes);
    answer_with(QMessageBox::Ok);
    // The fifth field becomes the box's informative text.
    QVERIFY(boxes.ask(nullptr, {"Greska !", "!", MessageBox::Icon::Error, MessageBox::Buttons::Ok,
                                "SQLite"}) == Answer::Ok);
    // Sorted because the order of dialog buttons depends on the platform's style.
    buttons.sort();
    QCOMPARE(buttons, (QStringList{"Da", "Ne", "U redu"}));
    QCOMPARE(detail, QStringLiteral("SQLite"));
  }

  // An error thrown by an event handler is shown, the event is abandoned, and the operator's
  // answer decides whether the program ends.
  void uncaughtErrorReachesTheErrorBox() {
    Guarded g;
    // The guard receives errors thrown from handlers while it is set.
    static_cast<PortenaApplication *>(qApp)->setGuard(&g.guard);
    FailingObject object;
    QEvent event(QEvent::User);
    // The send still returns true although the handler threw.
    QVERIFY(QCoreApplication::sendEvent(&object, &event));
    QCOMPARE(g.boxes.shown.size(), 1);
    QCOMPARE(g.boxes.shown[0].text, QStringLiteral("handler failed"));
    QCOMPARE(g.boxes.shown[0].title, QStringLiteral("Portena"));
    QVERIFY(g.boxes.shown[0].buttons == MessageBox::Buttons::ContinueOrEnd);
    // With no answer queued, the box's answer does not end the program.
    QVERIFY(g.ended.isEmpty());

    // An End answer to the next box makes the guard record one end request, seen as 1 below.
    g.boxes.answers = {Answer::End};
    QCoreApplication::sendEvent(&object, &event);
    QCOMPARE(g.ended, QList<int>{1});
    // Cleared so that the application keeps no pointer to g's guard after g is destroyed.
    static_cast<PortenaApplication *>(qApp)->setGuard(nullptr);
  }
};

PORTENA_TEST_MAIN(SettingsTest)
#include "settings_test.moc"
