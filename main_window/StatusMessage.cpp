#include "main_window/StatusMessage.h"

#include <QFontMetrics>
#include <QStatusBar>

namespace MainWindow {

StatusMessage::StatusMessage(QStatusBar& bar) : QLabel(&bar) {
    setObjectName("message");
    // Its width is what the bar leaves it, whatever the message's length.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setMinimumWidth(0);
    bar.addWidget(this, 1);
}

void StatusMessage::Show(const QString& text) {
    full_ = text;
    setToolTip(text);
    Fit();
}

void StatusMessage::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    Fit();
}

void StatusMessage::Fit() {
    QString line = full_;
    line.replace('\n', ' ');
    setText(fontMetrics().elidedText(line, Qt::ElideRight, contentsRect().width()));
}

} // namespace MainWindow
