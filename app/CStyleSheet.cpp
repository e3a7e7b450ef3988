/*
 * Builds the Qt style sheet text for three named themes and stores the chosen one in the object.
 * Each theme is a function returning one sheet string; black and blue splice a shared gradient
 * into their pressed-button and selection rules, while orange is a fixed string. The constructors
 * pick the theme once through selectTheme, and styleSheet then returns the stored text for the
 * caller to apply.
 */
#include "app/CStyleSheet.h"

// The status bar writes white text (its own sheet in MainWindow.ui wins over these), so every theme gives the bar
// and the labels in it a ground that white reads on: a WCAG contrast of 4.5 or more.
namespace {

// Vertical gradient shared by the black and blue themes for pressed buttons and combo box
// selections, and in black also for the progress bar chunk.
const char* const kPressedGradient =
    "qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffccad, stop:0.5 #f68539, stop:1 #ffccad)";

// Dark theme: unlike blue and orange, it sets a near-black background and white 16 px text on
// every QWidget, not just on main windows and dialogs. QString::arg replaces every %1 with the
// gradient, so all three placeholders receive the same text.
QString blackTheme()
{
    return QStringLiteral(
               "QMainWindow, QDialog, QWidget { background-color: rgb(26, 26, 26); color: white;"
               " font-family: \"Alias\"; font-size: 16px; }\n"
               "QPushButton, QHeaderView::section { color: white; border: 1px solid rgb(60, 60, 60);"
               " border-radius: 6px; padding: 5px;"
               " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #3c3c3c, stop:0.5 #181818, stop:1 "
               "#3c3c3c); }\n"
               "QPushButton:pressed { background: %1; }\n"
               "QPushButton:disabled { color: rgb(90, 90, 90); }\n"
               "QComboBox { background-color: rgb(38, 38, 38); color: white; border: 1px solid rgb(84, 84, 84); }\n"
               "QComboBox QAbstractItemView { selection-background-color: %1; }\n"
               "QLineEdit { background-color: rgb(38, 38, 38); color: white; border: 1px solid rgb(84, 84, 84); }\n"
               "QTableView { background-color: rgb(38, 38, 38); color: white; gridline-color: rgb(84, 84, 84);"
               " font-size: 14px; selection-background-color: rgb(246, 133, 57); }\n"
               "QTabBar::tab { border: 2px solid white; padding: 5px; }\n"
               "QProgressBar { background-color: white; color: black; border-radius: 3px; text-align: center; }\n"
               "QProgressBar::chunk { background: %1; }\n"
               "QStatusBar { background-color: rgb(26, 26, 26); color: white; }\n"
               "QStatusBar QLabel { color: white; }\n")
        .arg(QLatin1String(kPressedGradient));
}

// Light blue-grey theme: windows and dialogs get the pale ground, every QWidget the slate text
// colour, and tables alternate row colours where the view turns that on. Check boxes and radio
// buttons draw images from the Qt resource system at the sizes given here; both %1 placeholders
// take the same gradient.
QString blueTheme()
{
    return QStringLiteral(
               "QMainWindow, QDialog { background-color: rgb(229, 235, 242); }\n"
               "QWidget { color: rgb(79, 104, 136); }\n"
               "QPushButton { background-color: rgb(69, 92, 116); color: white; border-radius: 2px; padding: 5px; }\n"
               "QPushButton:pressed { background: %1; }\n"
               "QPushButton:disabled { color: rgb(195, 201, 216); }\n"
               "QComboBox { background-color: white; border: 1px solid darkgray; }\n"
               "QComboBox QAbstractItemView { selection-background-color: %1; }\n"
               "QTableView { background-color: white; color: rgb(79, 104, 131);"
               " alternate-background-color: rgb(246, 250, 254); gridline-color: rgb(192, 201, 216);"
               " border: 1px solid rgb(192, 201, 216); selection-background-color: rgb(246, 133, 57); }\n"
               "QHeaderView::section { background-color: rgb(69, 92, 116); color: white; font-size: 13px;"
               " border: none; padding: 4px; }\n"
               "QCheckBox::indicator { width: 24px; height: 24px; }\n"
               "QCheckBox::indicator:checked { image: url(:/img/icon_checkbox_checked_blue.png); }\n"
               "QCheckBox::indicator:unchecked { image: url(:/img/icon_checkbox_unchecked_blue.png); }\n"
               "QRadioButton::indicator { width: 18px; height: 18px; }\n"
               "QRadioButton::indicator:checked { image: url(:/img/icon_radiobutton_checked_blue.png); }\n"
               "QRadioButton::indicator:unchecked { image: url(:/img/icon_radiobutton_unchecked_blue.png); }\n"
               "QStatusBar { background-color: rgb(69, 92, 116); color: white; }\n"
               "QStatusBar QLabel { color: white; }\n")
        .arg(QLatin1String(kPressedGradient));
}

// Light grey theme, the one main applies at start-up. It has no placeholders, so unlike the others
// it is returned without arg. Its object-name selectors such as QGroupBox#groupBox_search and
// QFrame#leftSideBar only affect widgets with exactly those object names, and its radio buttons
// reuse the blue theme's images.
QString orangeTheme()
{
    return QStringLiteral(
        "QMainWindow, QDialog { background-color: rgb(242, 242, 242); }\n"
        "QPushButton { background-color: rgb(232, 119, 34); color: white; border-radius: 2px; padding: 5px; }\n"
        "QPushButton:hover { background-color: rgb(232, 100, 0); }\n"
        "QPushButton:pressed { background-color: rgb(232, 100, 0); border: 1px solid white; }\n"
        "QPushButton:disabled { color: rgb(232, 163, 111); }\n"
        "QTableView { background-color: white; color: rgb(52, 73, 94);"
        " alternate-background-color: rgb(246, 250, 254); gridline-color: rgb(231, 236, 241);"
        " border: 1px solid rgb(231, 236, 241); selection-background-color: rgb(246, 133, 57); }\n"
        "QHeaderView::section { background-color: rgb(241, 244, 247); color: rgb(52, 73, 94); font-size: 13px;"
        " border: none; border-bottom: 1px solid rgb(231, 236, 241); padding: 4px; }\n"
        "QCheckBox::indicator:checked { image: url(:/img/icon_checkbox_checked_orange.png); }\n"
        "QCheckBox::indicator:unchecked { image: url(:/img/icon_checkbox_unchecked_orange.png); }\n"
        "QRadioButton::indicator:checked { image: url(:/img/icon_radiobutton_checked_blue.png); }\n"
        "QRadioButton::indicator:unchecked { image: url(:/img/icon_radiobutton_unchecked_blue.png); }\n"
        "QScrollBar:vertical { width: 16px; background: transparent; }\n"
        "QScrollBar:horizontal { height: 16px; background: transparent; }\n"
        "QScrollBar::handle { background: rgb(204, 204, 204); border-radius: 4px; }\n"
        "QScrollBar::handle:hover { background: rgb(165, 165, 165); }\n"
        "QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; }\n"
        "QProgressBar::chunk { background-color: #ff8a65; }\n"
        "QGroupBox#groupBox_search, QGroupBox#groupBox_thumbnail, QGroupBox#groupBox_function,"
        " QGroupBox#groupBox_login { border: none; }\n"
        "QFrame#leftSideBar { background-color: rgb(229, 229, 229); border-radius: 10px; }\n"
        "QLabel { color: rgb(79, 104, 100); }\n"
        "QLineEdit { color: rgb(79, 104, 131); }\n"
        "QStatusBar { background-color: rgb(52, 73, 94); color: white; }\n"
        "QStatusBar QLabel { color: white; }\n");
}

} // namespace

// tr lets a translation supply the theme name; the untranslated "default" matches none of the
// three, so the sheet starts empty.
CStyleSheet::CStyleSheet(QObject* parent) : CStyleSheet(tr("default"), parent) {}

CStyleSheet::CStyleSheet(const QString& themeName, QObject* parent) : QObject(parent)
{
    selectTheme(themeName);
}

// Compares the upper-cased name against the three theme names, so "orange_style" and
// "Orange_Style" both select orange; an unknown or empty name clears the sheet, and applying an
// empty sheet sets no style rules.
void CStyleSheet::selectTheme(const QString& themeName)
{
    const QString name = themeName.toUpper();
    if (name == QLatin1String("BLACK_STYLE"))
        m_styleSheet = blackTheme();
    else if (name == QLatin1String("BLUE_STYLE"))
        m_styleSheet = blueTheme();
    else if (name == QLatin1String("ORANGE_STYLE"))
        m_styleSheet = orangeTheme();
    else
        m_styleSheet.clear();
}
