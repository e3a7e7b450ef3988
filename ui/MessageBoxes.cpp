#include "ui/MessageBoxes.h"

namespace {
MessageBoxes::Interceptor& interceptor()
{
    static MessageBoxes::Interceptor current;
    return current;
}
} // namespace

const QString MessageBoxes::kCentredParagraphs = QStringLiteral("p {text-align: center;}");

QMessageBox::StandardButton MessageBoxes::exec(const MessageBoxSpec& spec)
{
    if (interceptor())
        return interceptor()(spec);
    QMessageBox box(spec.icon, spec.title, spec.text, spec.buttons);
    box.setTextFormat(spec.textFormat);
    if (!spec.styleSheet.isEmpty())
        box.setStyleSheet(spec.styleSheet);
    if (spec.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(spec.defaultButton);
    if (!spec.windowIcon.isNull())
        box.setWindowIcon(spec.windowIcon);
    return QMessageBox::StandardButton(box.exec());
}

QMessageBox::StandardButton MessageBoxes::information(const QString& title, const QString& text)
{
    MessageBoxSpec spec;
    spec.icon = QMessageBox::Information;
    spec.title = title;
    spec.text = text;
    return exec(spec);
}

QMessageBox::StandardButton MessageBoxes::warning(const QString& title, const QString& text)
{
    MessageBoxSpec spec;
    spec.icon = QMessageBox::Warning;
    spec.title = title;
    spec.text = text;
    spec.styleSheet = kCentredParagraphs;
    return exec(spec);
}

void MessageBoxes::setInterceptor(Interceptor replacement)
{
    interceptor() = std::move(replacement);
}

void MessageBoxes::clearInterceptor()
{
    interceptor() = nullptr;
}
