/*
 * Builds each message box from a MessageBoxContent and either runs it or, while an interceptor is
 * installed, hands the content to the interceptor instead. The interceptor lives in one
 * function-local static read by both exec and show, so setting it affects every later box until it
 * is cleared.
 */
#include "ui/MessageBoxes.h"

namespace {
MessageBoxes::Interceptor& interceptor()
{
    static MessageBoxes::Interceptor current;
    return current;
}
} // namespace

const QString MessageBoxes::kCentredParagraphs = QStringLiteral("p {text-align: center;}");

namespace {
void build(QMessageBox& box, const MessageBoxContent& content)
{
    box.setIcon(content.icon);
    box.setWindowTitle(content.title);
    box.setText(content.text);
    box.setStandardButtons(content.buttons);
    box.setTextFormat(content.textFormat);
    // An empty style sheet, no default button or a null icon leaves QMessageBox's own setting in
    // place.
    if (!content.styleSheet.isEmpty())
        box.setStyleSheet(content.styleSheet);
    if (content.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(content.defaultButton);
    if (!content.windowIcon.isNull())
        box.setWindowIcon(content.windowIcon);
}
} // namespace

QMessageBox::StandardButton MessageBoxes::exec(const MessageBoxContent& content)
{
    if (interceptor())
        return interceptor()(content);
    QMessageBox box;
    build(box, content);
    // exec returns the clicked button's value as an int, converted back to the enum here.
    return QMessageBox::StandardButton(box.exec());
}

void MessageBoxes::show(const MessageBoxContent& content)
{
    if (interceptor()) {
        // The interceptor's answer is dropped, since a modeless box reports no button.
        interceptor()(content);
        return;
    }
    auto* box = new QMessageBox;
    build(*box, content);
    // The box is heap-allocated without a parent; WA_DeleteOnClose frees it when the user closes
    // it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

QMessageBox::StandardButton MessageBoxes::information(const QString& title, const QString& text)
{
    MessageBoxContent box;
    box.icon = QMessageBox::Information;
    box.title = title;
    box.text = text;
    return exec(box);
}

QMessageBox::StandardButton MessageBoxes::warning(const QString& title, const QString& text)
{
    MessageBoxContent box;
    box.icon = QMessageBox::Warning;
    box.title = title;
    box.text = text;
    box.styleSheet = kCentredParagraphs;
    return exec(box);
}

void MessageBoxes::setInterceptor(Interceptor replacement)
{
    interceptor() = std::move(replacement);
}

void MessageBoxes::clearInterceptor()
{
    interceptor() = nullptr;
}
