#pragma once

#include <QIcon>
#include <QMessageBox>
#include <QString>
#include <functional>

// What one message box shows. Every box the program shows is described by one of these and run by MessageBoxes.
struct MessageBoxContent
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    QString styleSheet;
    // Boxes that show texts from devices use plain text, so a device name cannot turn into markup.
    Qt::TextFormat textFormat = Qt::AutoText;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QIcon windowIcon;
};

// Builds and runs message boxes (modal, without parent). Tests install an interceptor that sees each box instead
// of showing it and answers with a chosen button.
class MessageBoxes
{
public:
    using Interceptor = std::function<QMessageBox::StandardButton(const MessageBoxContent&)>;

    static const QString kCentredParagraphs; // "p {text-align: center;}", for rich-text boxes

    static QMessageBox::StandardButton exec(const MessageBoxContent& content);
    // A box that stays open beside its window and deletes itself when closed; an interceptor sees it as it would a
    // modal one.
    static void show(const MessageBoxContent& content);
    static QMessageBox::StandardButton information(const QString& title, const QString& text);
    static QMessageBox::StandardButton warning(const QString& title, const QString& text);

    static void setInterceptor(Interceptor interceptor);
    static void clearInterceptor();
};
