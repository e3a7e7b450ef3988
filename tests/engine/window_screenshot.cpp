// Opens the window, scans the lab and saves a picture of the result:
//   scoutrix-window-screenshot OUT.png [USER PASS [TYPE...]]
// With device types, it then opens the settings dialog of the first device of each type and saves a picture of it
// beside OUT.png (dialog-TYPE.png). Runs only inside the lab (tests/lab/lab.py), under a real or virtual X display.
#include "app/CStyleSheet.h"
#include "app/MainWindow.h"
#include "devicelist/UDiscoverForm.h"
#include "discovery/NetworkContext.h"
#include "record/FamilyRules.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

namespace {

// Opens the settings dialog of the first device of the type, lets it settle (a Hitron dialog probes first), saves
// its picture and closes it.
// The bulk and firmware dialogs open on every row of the page, checked.
bool saveSelectionDialogPicture(UDiscoverForm& page, const QString& button, const QString& path)
{
    for (int row = 0; row < page.sourceModel()->rowCount(); ++row)
        page.sourceModel()->item(row, 0)->setCheckState(Qt::Checked);
    bool saved = false;
    QTimer::singleShot(2500, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        saved = dialog && dialog->grab().save(path);
        fprintf(stderr, "%s %s\n", saved ? "saved" : "could not save", qPrintable(path));
        if (dialog)
            dialog->close();
    });
    page.findChild<QPushButton*>(button)->click();
    return saved;
}

bool saveDialogPicture(UDiscoverForm& page, const QString& type, const QString& path)
{
    static const QHash<QString, QString> selectionButtons = {
        {QStringLiteral("BULK-IP"), QStringLiteral("upushBtnMultiSetting")},
        {QStringLiteral("BULK-PASSWORD"), QStringLiteral("upushBtnPwSetting")},
        {QStringLiteral("FIRMWARE"), QStringLiteral("upushBtnFwUpgrade")}};
    if (selectionButtons.contains(type))
        return saveSelectionDialogPicture(page, selectionButtons.value(type), path);
    QString mac;
    for (const camInfo& record : *page.foundDevices()) {
        const bool cellinx = isCellinxMac(record.mac);
        const QString key = cellinx && record.type == family::SB ? UDiscoverForm::kCellinxDialogKey : record.type;
        if (key == type && (mac.isEmpty() || record.mac < mac))
            mac = record.mac;
    }
    if (mac.isEmpty()) {
        fprintf(stderr, "no device of type %s\n", qPrintable(type));
        return false;
    }
    bool saved = false;
    QTimer::singleShot(2500, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        saved = dialog && dialog->grab().save(path);
        fprintf(stderr, "%s %s\n", saved ? "saved" : "could not save", qPrintable(path));
        if (dialog)
            dialog->close();
    });
    page.networkSetup(mac);
    return saved;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() < 2 || qEnvironmentVariableIsEmpty("SCOUTRIX_LAB_IFACE")) {
        fprintf(stderr, "usage, inside the lab: scoutrix-window-screenshot OUT.png [USER PASSWORD]\n");
        return 2;
    }
    const QString output = QFileInfo(args.at(1)).absoluteFilePath();
    QTemporaryDir workDir; // keeps the login file out of the repository
    QDir::setCurrent(workDir.path());

    MainWindow window;
    CStyleSheet theme(QStringLiteral("ORANGE_STYLE"));
    app.setStyleSheet(theme.styleSheet());
    window.resize(1366, 768);
    window.show();

    UDiscoverForm* page = window.discoverPage();
    if (args.size() >= 4) {
        page->findChild<QLineEdit*>("editUser")->setText(args.at(2));
        page->findChild<QLineEdit*>("editPassword")->setText(args.at(3));
        page->findChild<QPushButton*>("upushBtnLogIn")->click();
    }
    const QStringList dialogTypes = args.mid(4);
    QObject::connect(&window.engine(), &CDiscoverDevices::finished, &app, [&] {
        // Give thumbnails and details a moment to arrive, then take the picture.
        QTimer::singleShot(3000, &app, [&] {
            bool saved = window.grab().save(output);
            fprintf(stderr, "%s %s\n", saved ? "saved" : "could not save", qPrintable(output));
            for (const QString& type : dialogTypes)
                saved = saveDialogPicture(*page, type, QFileInfo(output).dir().filePath("dialog-" + type + ".png")) &&
                        saved;
            app.exit(saved ? 0 : 1);
        });
    });
    QTimer::singleShot(500, &app, [page] { page->findChild<QPushButton*>("upushBtnSearch")->click(); });
    return app.exec();
}
