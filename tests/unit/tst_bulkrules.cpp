/*
 * Checks the rules behind the bulk operations that need no device, calling them directly with
 * table-driven data. The rules cover address ranges, runs of consecutive addresses and
 * neighbour-table parsing; CSV assignment plans; the password form check, hint cleaning and user
 * XML; and command-line parsing with result output as table, JSON or CSV. Each check returns the
 * problems or error text it would show, so the rows compare whole message texts, and an empty list
 * or text means the input was accepted. No widget, host command or device is involved.
 */
#include "operations/AddressRange.h"
#include "operations/AssignmentPlan.h"
#include "operations/PasswordRules.h"
#include "tools/BulkOptions.h"
#include "tools/BulkOutput.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamReader>
#include <QtTest>

// The checks and texts of the bulk operations that need no device: address ranges and plans, the password policy,
// the recorder's user XML, and the command line's options and output.
class TestBulkRules : public QObject
{
    Q_OBJECT

private slots:
    void rangeProblems_data();
    void rangeProblems();
    void consecutiveAddresses();
    void neighbourTableListsWholeAddresses();
    void planFile_data();
    void planFile();
    void passwordForm_data();
    void passwordForm();
    void hintLosesItsSpecialCharacters();
    void modifyUserXmlStaysWellFormed_data();
    void modifyUserXmlStaysWellFormed();
    void commandLine_data();
    void commandLine();
    void secretsComeFromTheEnvironment();
    void outputFormats();
};

void TestBulkRules::rangeProblems_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<int>("devices");
    QTest::addColumn<QString>("neighbours");
    QTest::addColumn<QStringList>("problems");
    QTest::newRow("three devices, three addresses") << "192.168.0.100"
                                                    << "192.168.0.102" << 3 << "" << QStringList{};
    // Four addresses for three devices; the message keeps its trailing space.
    QTest::newRow("range one too long") << "192.168.0.100"
                                        << "192.168.0.103" << 3 << ""
                                        << QStringList{"IP range is different from number of devices selected "};
    // The start lies outside the gateway's 192.168.0.x subnet and the end lies below the start;
    // only the range message is expected.
    QTest::newRow("other subnet at the end")
        << "192.168.1.10"
        << "192.168.0.12" << 3 << "" << QStringList{"Configured IP range : 192.168.1.10 - 192.168.0.12"};
    // Two addresses, and the second is REACHABLE in a Linux-style neighbour line.
    QTest::newRow("whole address in use")
        << "192.168.0.10"
        << "192.168.0.11" << 2 << "192.168.0.11 dev eth0 lladdr 00:11:22:33:44:55 REACHABLE\n"
        << QStringList{"Conflict IP: 192.168.0.11"};
    // .100 in the table is not .10, because addresses must match whole, not by prefix.
    QTest::newRow("a longer address is no conflict")
        << "192.168.0.10"
        << "192.168.0.10" << 1 << "192.168.0.100 dev eth0 lladdr 00:11:22:33:44:55 STALE\n"
        << QStringList{};
    // The other table form: an Interface header line, then columns for address, dashed MAC and
    // type.
    QTest::newRow("Windows table") << "192.168.0.10"
                                   << "192.168.0.10" << 1
                                   << "Interface: 192.168.0.2 --- 0x4\n  192.168.0.10    00-11-22-33-44-55   dynamic\n"
                                   << QStringList{"Conflict IP: 192.168.0.10"};
    // FAILED with no lladdr means no device answered, so the address counts as free.
    QTest::newRow("an entry nobody answered is free") << "192.168.0.10"
                                                      << "192.168.0.10" << 1 << "192.168.0.10 dev eth0 FAILED\n"
                                                      << QStringList{};
    // Both malformed ends are reported, start before end.
    QTest::newRow("bad start, bad end") << "192.168.0"
                                        << "300.1.1.1" << 1 << ""
                                        << QStringList{"Configured Start IP: 192.168.0",
                                                       "Configured End IP: 300.1.1.1"};
    QTest::newRow("leading zeros are the same address") << "192.168.000.010"
                                                        << "192.168.0.11" << 2 << "192.168.0.11 dev eth0 lladdr x\n"
                                                        << QStringList{"Conflict IP: 192.168.0.11"};
}

void TestBulkRules::rangeProblems()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(int, devices);
    QFETCH(QString, neighbours);
    QTEST(addressrange::problems({start, end, "255.255.255.0", "192.168.0.1", devices, neighbours}), "problems");
}

void TestBulkRules::consecutiveAddresses()
{
    // Leading zeros are dropped in the output.
    QCOMPARE(addressrange::consecutive("192.168.000.100", 3),
             (QStringList{"192.168.0.100", "192.168.0.101", "192.168.0.102"}));
    // A run may end on .255.
    QCOMPARE(addressrange::consecutive("10.0.0.254", 2), (QStringList{"10.0.0.254", "10.0.0.255"}));
    QVERIFY(addressrange::consecutive("10.0.0.254", 3).isEmpty()); // would pass .255
    // A start that is not four parts gives no run.
    QVERIFY(addressrange::consecutive("10.0.0", 1).isEmpty());
    QVERIFY(!addressrange::problems({"10.0.0.250", "10.0.1.3", "255.0.0.0", "10.0.0.1", 10, ""}).isEmpty());
}

void TestBulkRules::neighbourTableListsWholeAddresses()
{
    const QString table = "10.77.1.5 dev sxw lladdr 02:00:00:00:00:05 REACHABLE\n"
                          "10.77.1.50 dev sxw INCOMPLETE\n"
                          "fe80::1 dev sxw lladdr 02:00:00:00:00:01 router STALE\n"
                          "10.77.1.6 dev sxw lladdr 02:00:00:00:00:06 STALE\n";
    // REACHABLE and STALE entries count. The INCOMPLETE entry, which has no lladdr, and the IPv6
    // line do not. Table order is kept.
    QCOMPARE(addressrange::addressesInUse(table), (QStringList{"10.77.1.5", "10.77.1.6"}));
}

void TestBulkRules::planFile_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QString>("neighbours");
    QTest::addColumn<QStringList>("problems");
    const QStringList macs{"00:1C:27:00:00:01", "00:1C:27:00:00:02"};
    // Accepted as they stand: a header in any case, a lower-case MAC with dashes, CRLF line ends
    // and leading zeros in the address.
    QTest::newRow("header, dashes, lower case, CRLF")
        << QByteArray("MAC,IP\r\n00-1c-27-00-00-01,10.77.3.1\r\n00:1C:27:00:00:02,10.77.003.002\r\n") << ""
        << QStringList{};
    // Each device passed in needs a plan line.
    QTest::newRow("a device left out") << QByteArray("00:1C:27:00:00:01,10.77.3.1\n") << ""
                                       << QStringList{"Not in the plan: 00:1C:27:00:00:02"};
    // Lines are counted from 1 when there is no header, and the second use of the address is the
    // one named.
    QTest::newRow("address twice") << QByteArray("00:1C:27:00:00:01,10.77.3.1\n00:1C:27:00:00:02,10.77.3.1\n") << ""
                                   << QStringList{"Plan line 2: address planned twice: 10.77.3.1"};
    // A malformed line is reported, and its device then counts as missing too: two problems.
    QTest::newRow("bad line") << QByteArray("00:1C:27:00:00:01,10.77.3.1\n00:1C:27:00:00:02,10.77.3\n") << ""
                              << QStringList{"Plan line 2: not MAC,IP: 00:1C:27:00:00:02,10.77.3",
                                             "Not in the plan: 00:1C:27:00:00:02"};
    // As with ranges, a planned address found in the neighbour table is a conflict.
    QTest::newRow("planned address in use")
        << QByteArray("00:1C:27:00:00:01,10.77.3.1\n00:1C:27:00:00:02,10.77.3.2\n")
        << "10.77.3.2 dev x lladdr 02:00:00:00:00:09 REACHABLE" << QStringList{"Conflict IP: 10.77.3.2"};
}

void TestBulkRules::planFile()
{
    QFETCH(QByteArray, csv);
    QFETCH(QString, neighbours);
    // read parses the whole CSV; problems then checks the result against the devices, netmask,
    // gateway and neighbour table.
    const assignmentplan::Plan plan = assignmentplan::read(csv);
    const QStringList macs{"00:1C:27:00:00:01", "00:1C:27:00:00:02"};
    QTEST(assignmentplan::problems(plan, macs, "255.255.0.0", "10.77.0.1", neighbours), "problems");
    if (QTest::currentDataTag() == QLatin1String("header, dashes, lower case, CRLF"))
        QCOMPARE(plan.addressByMac.value("00:1C:27:00:00:02"), QStringLiteral("10.77.3.2"));
}

void TestBulkRules::passwordForm_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("problem");
    // The rows fit a policy of at least eight characters from at least three of the four kinds:
    // upper case, lower case, digit and special. Lower case and digits alone fail; adding upper
    // case passes.
    QTest::newRow("lower case and digits only") << "admin"
                                                << "abcdef12"
                                                << "abcdef12" << passwordrules::kPolicyText;
    QTest::newRow("one upper-case letter more") << "admin"
                                                << "Abcdef12"
                                                << "Abcdef12"
                                                << "";
    // All four kinds but only seven characters fails, so length is checked on its own.
    QTest::newRow("seven characters, all four kinds") << "admin"
                                                      << "Ab1!xyz"
                                                      << "Ab1!xyz" << passwordrules::kPolicyText;
    // _ and { count as special, but lower case plus special is only two kinds.
    QTest::newRow("special characters count") << "admin"
                                              << "abcdef_{"
                                              << "abcdef_{" << passwordrules::kPolicyText;
    // Lower case, special and digit make three kinds, so the password is accepted.
    QTest::newRow("lower, special, digits") << "admin"
                                            << "abcdef_1"
                                            << "abcdef_1"
                                            << "";
    // An empty user is refused with its own text even when the password is fine.
    QTest::newRow("no user") << ""
                             << "Abcdef12"
                             << "Abcdef12"
                             << "Enter the username.";
    // The passwords differ in their last character only.
    QTest::newRow("confirmation differs") << "admin"
                                          << "Abcdef12"
                                          << "Abcdef13"
                                          << "New password and confirm password does not match.";
}

void TestBulkRules::passwordForm()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, confirm);
    // formProblem has no value when the form is accepted; value_or maps that to the empty expected
    // text.
    QTEST(passwordrules::formProblem(user, password, confirm).value_or(QString()), "problem");
}

void TestBulkRules::hintLosesItsSpecialCharacters()
{
    // Braces, apostrophe, question mark, brackets, parentheses, slash, backslash, ampersand and
    // double quotes are dropped while spaces stay, so " & " leaves two spaces between x and y.
    QCOMPARE(passwordrules::cleanHint("my {dog's} name? (a/b\\c) [x] & \"y\""),
             QStringLiteral("my dogs name abc x  y"));
}

void TestBulkRules::modifyUserXmlStaysWellFormed_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("oldPassword");
    QTest::addColumn<QString>("newPassword");
    QTest::newRow("plain") << "admin"
                           << "admin123"
                           << "Secret99!";
    // Each value holds ]]>, which cannot appear inside a CDATA section, and the new password holds
    // it with extra brackets around it.
    QTest::newRow("CDATA end inside") << "ad]]>min"
                                      << "a]]>b"
                                      << "x]]]]>>y";
    // Element markup and an entity reference must come back as literal text, not as structure.
    QTest::newRow("markup and entities") << "<user>"
                                         << "&amp;"
                                         << "</password><password>evil";
}

void TestBulkRules::modifyUserXmlStaysWellFormed()
{
    QFETCH(QString, user);
    QFETCH(QString, oldPassword);
    QFETCH(QString, newPassword);
    const QByteArray xml = passwordrules::modifyUserXml(user, oldPassword, newPassword);
    // The XML must be a single line.
    QVERIFY(!xml.contains('\n'));
    QXmlStreamReader reader(xml);
    QHash<QString, QString> item;
    bool inItem = false;
    // Every start element after <item> has its text read into item under its name; readElementText
    // also consumes the end tag.
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QLatin1String("item"))
            inItem = true;
        else if (inItem && reader.isStartElement())
            item.insert(reader.name().toString(), reader.readElementText());
    }
    // Any escaping mistake shows up here as a parse error.
    QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
    QCOMPARE(item.value("userName"), user);
    QCOMPARE(item.value("oldPassword"), oldPassword);
    QCOMPARE(item.value("password"), newPassword);
    // These two fields are fixed whatever the input.
    QCOMPARE(item.value("macBindSwitch"), QStringLiteral("false"));
    QCOMPARE(item.value("clientMacAddr"), QStringLiteral("00:00:00:00:00:00"));
}

void TestBulkRules::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    // The dashed lower-case form, which parsing normalises to 00:1C:27:00:00:01 as commandLine
    // checks.
    const QString mac = "00-1c-27-00-00-01";
    // An empty error means these arguments parse.
    QTest::newRow("assign-ip") << QStringList{"assign-ip", "--interface", "eth0",      "--start",  "10.0.0.5",
                                              "--netmask", "255.0.0.0",   "--gateway", "10.0.0.1", mac}
                               << "";
    QTest::newRow("unknown command") << QStringList{"rename", "--interface", "eth0", mac}
                                     << "unknown command \"rename\" (scan, assign-ip, factory-reset, set-password, "
                                        "upgrade)";
    // upgrade needs --file.
    QTest::newRow("upgrade without a file")
        << QStringList{"upgrade", "--interface", "eth0", mac} << "--file is required";
    // factory-reset without --interface.
    QTest::newRow("no interface") << QStringList{"factory-reset", mac} << "--interface is required";
    // assign-ip needs either --start or --plan.
    QTest::newRow("no start") << QStringList{"assign-ip", "--interface", "eth0",     "--netmask",
                                             "255.0.0.0", "--gateway",   "10.0.0.1", mac}
                              << "--start (or --plan) is required";
    QTest::newRow("no device") << QStringList{"factory-reset", "--interface", "eth0"}
                               << "no device given: name each by its MAC address";
    // Only five pairs.
    QTest::newRow("not a MAC") << QStringList{"factory-reset", "--interface", "eth0", "00:1c:27:00:00"}
                               << "\"00:1c:27:00:00\" is not a MAC address (six hexadecimal pairs joined by \":\" or "
                                  "\"-\")";
    // Once normalised the two spellings are the same MAC, so it counts as given twice.
    QTest::newRow("same MAC twice") << QStringList{"factory-reset", "--interface", "eth0", mac, "00:1C:27:00:00:01"}
                                    << "MAC 00:1C:27:00:00:01 is given twice";
    // --verify belongs to another command, so factory-reset's parser does not know it.
    QTest::newRow("option of another command")
        << QStringList{"factory-reset", "--interface", "eth0", "--verify", mac} << "Unknown option 'verify'.";
    QTest::newRow("bad format") << QStringList{"factory-reset", "--interface", "eth0", "--format", "xml", mac}
                                << "unknown format \"xml\" (table, json, csv)";
}

void TestBulkRules::commandLine()
{
    QFETCH(QStringList, arguments);
    // The parser expects the program name first, as in argv.
    arguments.prepend("scoutrix-cli");
    QString error;
    const auto options = parseBulkOptions(arguments, &error);
    QTEST(error, "error");
    // Options exist exactly when there is no error.
    QCOMPARE(bool(options), error.isEmpty());
    if (options)
        QCOMPARE(options->macs, QStringList{"00:1C:27:00:00:01"});
}

void TestBulkRules::secretsComeFromTheEnvironment()
{
    // Both passwords may come from these environment variables in place of options.
    qputenv("SCOUTRIX_PASSWORD", "from-env");
    qputenv("SCOUTRIX_NEW_PASSWORD", "New-Secret1");
    QString error;
    auto options =
        parseBulkOptions({"scoutrix-cli", "set-password", "--interface", "eth0", "00:1C:27:00:00:01"}, &error);
    QVERIFY(options);
    QCOMPARE(options->password, QStringLiteral("from-env"));
    QCOMPARE(options->newPassword, QStringLiteral("New-Secret1"));
    // A --password typed on the command line wins over the environment.
    options = parseBulkOptions(
        {"scoutrix-cli", "set-password", "--interface", "eth0", "--password", "typed", "00:1C:27:00:00:01"}, &error);
    QCOMPARE(options->password, QStringLiteral("typed"));
    // Unset so later tests do not see them.
    qunsetenv("SCOUTRIX_PASSWORD");
    qunsetenv("SCOUTRIX_NEW_PASSWORD");
}

void TestBulkRules::outputFormats()
{
    // BulkResultRow is filled here as mac, ip, optional newIp, status, optional verified and
    // optional version; a field left as nullopt drops its column.
    const QList<BulkResultRow> rows{
        {"00:1C:27:00:00:01", "10.0.0.5", QString("10.0.0.9"), "Completed", true, std::nullopt},
        {"00:1C:27:00:00:02", "", QString(""), "Not found, \"really\"", false, std::nullopt}};
    const QJsonArray json = QJsonDocument::fromJson(bulkRowsAsJson(rows)).array();
    QCOMPARE(json.size(), 2);
    // QJsonObject returns its keys sorted, so this checks which keys exist, not their order in the
    // text.
    QCOMPARE(json.at(0).toObject().keys(), (QStringList{"ip", "mac", "newIp", "status", "verified"}));
    QCOMPARE(json.at(1).toObject().value("status").toString(), QStringLiteral("Not found, \"really\""));
    // An empty newIp still gets its column. A status holding a comma or quotes is quoted, with
    // each inner quote doubled. verified is printed as true or false.
    QCOMPARE(bulkRowsAsCsv(rows), QByteArray("mac,ip,newIp,status,verified\n"
                                             "00:1C:27:00:00:01,10.0.0.5,10.0.0.9,Completed,true\n"
                                             "00:1C:27:00:00:02,,,\"Not found, \"\"really\"\"\",false\n"));
    // With no newIp and no verified, the password output has only mac, ip and status.
    const QList<BulkResultRow> passwordRows{
        {"00:1C:27:00:00:01", "10.0.0.5", std::nullopt, "Success", std::nullopt, std::nullopt}};
    QCOMPARE(QJsonDocument::fromJson(bulkRowsAsJson(passwordRows)).array().at(0).toObject().keys(),
             (QStringList{"ip", "mac", "status"}));
    // Columns are padded: mac to 19 characters, which is the 17-character MAC plus two, and ip to
    // 10, which is the 8-character address plus two.
    QVERIFY(bulkRowsAsTable(passwordRows).startsWith("mac                ip        status\n"));
    const QList<BulkResultRow> upgradeRows{
        {"00:1C:27:00:00:01", "10.0.0.5", std::nullopt, "Completed", std::nullopt, QString("2.10.0012")}};
    // version, when set, follows status.
    QCOMPARE(bulkRowsAsCsv(upgradeRows), QByteArray("mac,ip,status,version\n00:1C:27:00:00:01,10.0.0.5,Completed,"
                                                    "2.10.0012\n"));
}

QTEST_MAIN(TestBulkRules)
#include "tst_bulkrules.moc"
