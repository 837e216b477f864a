#pragma once

#include <QTimer>
#include <QWidget>

// Over a view whose next content is being read: what the view shows is the
// one before, greyed, with a note of what is read, and a busy cursor over
// the window. It shows only where the read takes longer than a moment, so
// that a read that is done at once never flickers. Mouse and keyboard pass
// through it: the window answers meanwhile.
class TReadingVeil : public QWidget {
    Q_OBJECT

public:
    // Lies over `covered`, in its parent.
    explicit TReadingVeil(QWidget* covered);
    ~TReadingVeil() override;

    // How long a read may take before the veil shows.
    static constexpr int ShownAfterMs = 150;

    // A read of `file` begins (or goes on).
    void reading(const QString& file);
    // It has ended.
    void done();
    // The note as it stands: "Wird gelesen …" and the file.
    QString note() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showNow();

    QWidget* m_covered;
    QString m_file;
    QTimer m_delay;
    bool m_busyCursor = false;
};
