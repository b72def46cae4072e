#pragma once
// The main window's status bar message: a field of its own, left of the bar's permanent fields,
// so that a message never runs under them. A message too long for the field is cut with "..."
// and shown whole on hover; it stays until the next.
#include <QLabel>
#include <QString>

class QStatusBar;

namespace MainWindow {

class StatusMessage : public QLabel {
    Q_OBJECT
public:
    // Made as the bar's stretching field, before its permanent fields.
    explicit StatusMessage(QStatusBar& bar);
    void Show(const QString& text);
    const QString& FullText() const { return full_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Fit();
    QString full_;
};

} // namespace MainWindow
