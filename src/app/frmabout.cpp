/*
 * Builds the About dialog and writes the user's choices straight into the shared ProgramSettings.
 * Picture clicks and key presses on the two buttons reach the dialog through its event filter. A
 * picture click sets ModelFamily and then takes the OK path, which applies the password and
 * accepts the dialog. The first printable key typed into the dialog or a button reveals the hidden
 * password field holding that character. System Info only sets QuoddlexMode and shows platform
 * facts.
 */
#include "app/frmabout.h"

#include "app/programsettings.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSysInfo>
#include <QVBoxLayout>

namespace {

// Draws a 72×56 picture on a transparent background: a tinted rounded body, a black round lens,
// and the caption centred in the bottom 16 pixels.
QPixmap ModelPicture(const QString& caption, const QColor& tint)
{
    QPixmap pm(72, 56);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(tint);
    p.setPen(QPen(Qt::darkGray, 1));
    p.drawRoundedRect(QRectF(10, 4, 52, 34), 6, 6); // reader body
    p.setBrush(Qt::black);
    p.drawEllipse(QPointF(36, 21), 8, 8); // lens
    p.setPen(Qt::black);
    p.drawText(QRect(0, 40, 72, 16), Qt::AlignCenter, caption);
    return pm;
}

const char* const kModelCaptions[10] = {"7720", "7721", "7722", "77", "77-S", "77-W", "774", "7741", "7742", "9400"};

} // namespace

frmAbout::frmAbout(ProgramSettings& settings, QWidget* parent) : QDialog(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About Veltrim"));

    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(
        QStringLiteral("<b>Veltrim</b> %1<br>Workbench for 2D barcode imagers").arg(QStringLiteral(VELTRIM_VERSION)),
        this);
    title->setObjectName(QStringLiteral("lblTitle"));
    layout->addWidget(title);

    auto* grid = new QGridLayout;
    // Tints go by i / 3: pictures 0–2, 3–5 and 6–8 each share one, and the tenth picture takes the
    // grey fourth entry.
    const QColor tints[4] = {QColor(0xd0, 0xe4, 0xf7), QColor(0xf7, 0xe4, 0xd0), QColor(0xd8, 0xf0, 0xd8),
                             QColor(0xe0, 0xe0, 0xe0)};
    for (int i = 0; i < 10; ++i) {
        auto* pic = new QLabel(this);
        pic->setObjectName(QStringLiteral("picModel%1").arg(i));
        pic->setPixmap(ModelPicture(QString::fromLatin1(kModelCaptions[i]), tints[i / 3]));
        pic->setCursor(Qt::PointingHandCursor);
        pic->installEventFilter(this);
        grid->addWidget(pic, i / 5, i % 5);
        picModel[i] = pic;
    }
    // While hidden, the tenth picture gets no clicks; ModelFamilyForPicture would give it family
    // 0.
    picModel[9]->hide();
    layout->addLayout(grid);

    txtPassword = new QLineEdit(this);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPassword->setEchoMode(QLineEdit::Password);
    txtPassword->hide();
    layout->addWidget(txtPassword);

    auto* buttons = new QHBoxLayout;
    cmdSysInfo = new QPushButton(QStringLiteral("&System Info."), this);
    cmdSysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    cmdSysInfo->setAutoDefault(false);
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(cmdSysInfo);
    buttons->addWidget(cmdOK);
    layout->addLayout(buttons);

    // The buttons would take a first Space for themselves; it belongs to the password.
    cmdOK->installEventFilter(this);
    cmdSysInfo->installEventFilter(this);
    connect(cmdOK, &QPushButton::clicked, this, &frmAbout::clickOK);
    connect(cmdSysInfo, &QPushButton::clicked, this, &frmAbout::clickSystemInfo);

    // With developer mode already on, the field starts visible and holding the developer password,
    // so OK re-applies it and DevelopMode stays 1.
    if (m_settings.DevelopMode != 0) {
        txtPassword->setText(m_settings.DevelopPassword);
        txtPassword->show();
    }
}

void frmAbout::ApplyPassword(const QString& password, ProgramSettings& s)
{
    // An empty field leaves both flags alone, and a wrong password clears both. The developer
    // password is tested first, and each match sets only its own flag.
    if (password.isEmpty())
        return;
    if (password == s.DevelopPassword) {
        s.DevelopMode = 1;
    } else if (password == s.QuoddlexPassword) {
        s.QuoddlexMode = 1;
    } else {
        s.DevelopMode = 0;
        s.QuoddlexMode = 0;
    }
}

int frmAbout::ModelFamilyForPicture(int index)
{
    if (index >= 0 && index <= 2)
        return 1;
    if (index >= 3 && index <= 5)
        return 2;
    if (index >= 6 && index <= 8)
        return 3;
    return 0;
}

void frmAbout::clickModel(int index)
{
    m_settings.ModelFamily = ModelFamilyForPicture(index);
    clickOK();
}

void frmAbout::clickOK()
{
    ApplyPassword(txtPassword->text(), m_settings);
    accept();
}

void frmAbout::clickSystemInfo()
{
    // Unlike OK, this compares only the Quoddlex password. A match sets QuoddlexMode; anything
    // else clears it, an empty field included. DevelopMode is untouched.
    m_settings.QuoddlexMode = (txtPassword->text() == m_settings.QuoddlexPassword) ? 1 : 0;
    // Linux has no system information program of its own; show the facts a service
    // technician is asked for.
    QMessageBox::information(this, QStringLiteral("System Info."),
                             QStringLiteral("%1\nKernel %2 %3\nCPU %4\nQt %5")
                                 .arg(QSysInfo::prettyProductName(), QSysInfo::kernelType(), QSysInfo::kernelVersion(),
                                      QSysInfo::currentCpuArchitecture(), QString::fromLatin1(qVersion())));
}

bool frmAbout::revealPassword(QKeyEvent* e)
{
    // Once the field is showing, or for keys without printable text such as Enter, Escape or
    // arrows, the key keeps its usual handling. Typing "a" shows the field holding "a" with focus,
    // and returning true stops the key from being delivered a second time.
    if (!txtPassword->isHidden() || e->text().isEmpty() || !e->text()[0].isPrint())
        return false;
    txtPassword->show();
    txtPassword->setText(e->text());
    txtPassword->setFocus();
    return true;
}

void frmAbout::keyPressEvent(QKeyEvent* e)
{
    if (!revealPassword(e))
        QDialog::keyPressEvent(e);
}

bool frmAbout::eventFilter(QObject* watched, QEvent* e)
{
    // A Space on a focused button is printable, so it reveals the field instead of clicking the
    // button. A false return lets the button handle every other key.
    if (e->type() == QEvent::KeyPress && (watched == cmdOK || watched == cmdSysInfo))
        return revealPassword(static_cast<QKeyEvent*>(e));
    if (e->type() == QEvent::MouseButtonRelease) {
        // A release on any of the ten pictures picks its model and ends the dialog, and the event
        // is consumed.
        for (int i = 0; i < 10; ++i) {
            if (watched == picModel[i]) {
                clickModel(i);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, e);
}
