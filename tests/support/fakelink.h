#pragma once

#include "fakelinkview.h"

#include "app/appstate.h"
#include "link/fakeserialport.h"
#include "link/linkcontrol.h"

#include <memory>

// A link control over two fake serial ports (RS-232C and USB) with a recording view: the base
// of every test that drives the link without the window.
struct FakeLink {
    AppState state;
    FakeLinkView view;
    FakeSerialPort* rs = nullptr;
    FakeSerialPort* usb = nullptr;
    std::unique_ptr<LinkControl> link;

    void makeLink()
    {
        auto r = std::make_unique<FakeSerialPort>();
        auto u = std::make_unique<FakeSerialPort>();
        rs = r.get();
        usb = u.get();
        link = std::make_unique<LinkControl>(state, view, std::move(r), std::move(u));
    }
};
