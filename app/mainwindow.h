#pragma once

#include "core/conversionworker.h"
#include "core/routes.h"
#include "tools/compare.h"

#include <QColor>
#include <QRect>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <utility>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace vorlix {

class Pane;
struct PreparedText;

// fmMain: the one window. Its handlers only move pane text through the route
// table and adapt the controls; they never convert anything themselves.
class MainWindow : public QWidget
{
    Q_OBJECT

public:
    // Seams, so tests can answer the modal parts offscreen.
    using MessageBoxFn = std::function<void(const QString &title, const QString &text)>;
    // The add-file chooser's selection (app/addfiles.h): one path, or the
    // folder and the names, each part ended by a NUL; empty when cancelled.
    using FileChooserFn = std::function<QString()>;

    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    void setMessageBox(MessageBoxFn fn) { m_messageBox = std::move(fn); }
    void setFileChooser(FileChooserFn fn) { m_fileChooser = std::move(fn); }
    // How long adding files runs before its progress dialog shows.
    void setProgressDelay(int ms) { m_progressDelay = ms; }

    // The window's caption, built from the project version.
    static QString caption();

    // The controls, by their names in the system.
    Pane *text1() const { return m_text1; }
    Pane *text2() const { return m_text2; }
    QCheckBox *ckHex() const { return m_ckHex; }
    QCheckBox *ckEscape() const { return m_ckEscape; }
    QComboBox *coFormat() const { return m_coFormat; }
    QPushButton *btAdd() const { return m_btAdd; }
    QPushButton *btClear() const { return m_btClear; }
    QLabel *laCompare() const { return m_laCompare; }

    int currentFormat() const { return curFormat; }

    // A large input converts on a worker thread, once the input events
    // already queued are handled (see dispatch). This starts a waiting
    // conversion now, waits for the one running and shows its result, so it
    // can be read at once. Nothing waits or runs: does nothing.
    void finishConversion();
    // A conversion of the current state waits or runs on the worker; its
    // result is not shown yet.
    bool isConverting() const;
    QColor inputColor() const { return colInput; }
    QColor outputColor() const { return colOutput; }

protected:
    bool focusNextPrevChild(bool next) override;
    void changeEvent(QEvent *e) override;

private:
    void createControls();
    // Each control and where it sits, in twips of the client area.
    QList<std::pair<QWidget *, QRect>> placesInTwips() const;
    // Pixels per 15 twips: 1 at the toolkit's default font and below.
    double geometryScale() const;
    // The window's size and every control's place, for the current font.
    void layOutControls();
    // Text1, Text2, ckHex, coFormat, btAdd, ckEscape, btClear.
    QList<QWidget *> focusOrder() const;
    void fillFormats();
    void fitComboList(int count);
    void setToolTips();
    // Background and the text colour that reads on it, on the pane's editor and view alike.
    void setPaneColor(Pane *pane, const QColor &color, const QColor &text);
    void setLabelColor(const QColor &color, const QColor &text);
    void showVerdict(Verdict verdict);
    void showMessage(const QString &title, const QString &text);
    void dispatch(Direction direction);
    ConversionJob jobFor(Direction direction) const;
    ConversionJob workerJobFor(Direction direction) const;
    void startQueuedConversion();
    void conversionFinished(ConversionOutcome &outcome);
    // Takes what the output pane keeps out of the outcome.
    void showOutcome(ConversionOutcome &outcome);
    void updateBusyCursor();

    // Event handlers, named by control and event.
    void coFormatClick();
    void ckHexClick();
    void ckEscapeClick();
    void btClearClick();
    void btAddClick();
    void addPaths(const QStringList &paths);
    void text1Change();
    void text2Change();
    void textRefused();
    bool setOutput(Pane *pane, const QString &text, PreparedText *prepared = nullptr);

    Pane *m_text1 = nullptr;
    Pane *m_text2 = nullptr;
    QCheckBox *m_ckHex = nullptr;
    QCheckBox *m_ckEscape = nullptr;
    QComboBox *m_coFormat = nullptr;
    QPushButton *m_btAdd = nullptr;
    QPushButton *m_btClear = nullptr;
    QLabel *m_laCompare = nullptr;

    MessageBoxFn m_messageBox;
    FileChooserFn m_fileChooser;
    int m_progressDelay = 500;
    // Where the default chooser opens: the folder of the last file added.
    QString m_chooserFolder;
    bool m_conversionQueued = false;
    ConversionWorker *m_worker = nullptr;
    bool m_busyShown = false;     // the busy cursor is on, for a conversion
    bool m_writingOutput = false; // a result goes into the output pane

    QColor colInput;
    QColor colInputText; // the palette's text on colInput
    QColor colOutput;
    qint32 curFormat = 0;
    // List position of each format, set by fillFormats.
    qint32 fmtHex = -1;
    qint32 fmtUrlHex = -1;
    qint32 fmtHtml = -1;
    qint32 fmtSumCompare = -1;
    qint32 fmtMd5 = -1;
    qint32 fmtBase64 = -1;
    qint32 fmtCount = -1;
    qint32 fmtCompare = -1;
    qint32 fmtUniq = -1;
    qint32 fmtRevLines = -1;
    qint32 fmtLower = -1;
    qint32 fmtUpper = -1;
    qint32 fmtTrim = -1;
    qint32 fmtReverse = -1;
    qint32 fmtRegHex = -1;
    qint32 fmtLines2Tab = -1;
};

} // namespace vorlix
