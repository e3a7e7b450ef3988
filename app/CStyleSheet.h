#pragma once

#include <QObject>
#include <QString>

// The application's colour theme: "BLACK_STYLE", "BLUE_STYLE" or "ORANGE_STYLE" (names compared without regard to
// case); any other name gives an empty style sheet.
class CStyleSheet final : public QObject
{
    Q_OBJECT

public:
    explicit CStyleSheet(QObject* parent = nullptr);
    CStyleSheet(const QString& themeName, QObject* parent = nullptr);

    QString styleSheet() const { return m_styleSheet; }

private:
    void selectTheme(const QString& themeName);

    QString m_styleSheet;
};
