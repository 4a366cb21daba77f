/*
 * Implements every LinkView call the link control makes by storing what it was given, so a test
 * can read afterwards what a window would have shown. Each setter keeps only its latest value.
 * Errors and warnings are appended instead, and linkTooltip() returns the stored tooltip.
 */
#pragma once

#include "link/linkcontrol.h"

#include <QStringList>

// Records what the link control shows, so tests can read the window's side of it.
struct FakeLinkView : LinkView {
    // Stays -1 until setKindChecked is first called, so a test can tell "never set" apart from any
    // real kind.
    int checkedKind = -1;
    bool speedEnabled = false, check9600 = false, check115k = false;
    bool lampsEnabled = false;
    LinkPicture pictures = LinkPicture::Down;
    QString tooltip;
    PortInfo info;
    QString title;
    QString barcodeCaption, imageCaption;
    // These are lists rather than single strings: every showError/showWarning call adds an entry,
    // so repeated messages are all kept, in order.
    QStringList errors, warnings;

    void setKindChecked(int kind) override { checkedKind = kind; }
    void setSpeedItems(bool e, bool a, bool b) override
    {
        speedEnabled = e;
        check9600 = a;
        check115k = b;
    }
    void setLampPanelEnabled(bool on) override { lampsEnabled = on; }
    void setLinkPictures(LinkPicture picture) override { pictures = picture; }
    void setLinkTooltip(const QString& t) override { tooltip = t; }
    QString linkTooltip() const override { return tooltip; }
    void showPortInfo(const PortInfo& i) override { info = i; }
    void setAppTitle(const QString& t) override { title = t; }
    void setServerCaptions(const QString& b, const QString& i) override
    {
        barcodeCaption = b;
        imageCaption = i;
    }
    void showError(const QString& t) override { errors << t; }
    void showWarning(const QString& t) override { warnings << t; }
};
