#pragma once

#include "fakelinkview.h"

#include "app/appstate.h"
#include "fakeserialport.h"
#include "link/linkcontrol.h"

#include <memory>

// Two fake serial ports (RS-232C and USB) handed to a link control or a window, which own
// them; `rs` and `usb` keep pointers to them for the test.
struct FakePorts {
    FakeSerialPort* rs = nullptr;
    FakeSerialPort* usb = nullptr;

    std::unique_ptr<SerialPort> newRs232c() { return make(rs); }
    std::unique_ptr<SerialPort> newUsb() { return make(usb); }

private:
    static std::unique_ptr<SerialPort> make(FakeSerialPort*& keep)
    {
        auto port = std::make_unique<FakeSerialPort>();
        keep = port.get();
        return port;
    }
};

// A link control over two fake serial ports with a recording view: the base of every test
// that drives the link without the window.
struct FakeLink : FakePorts {
    AppState state;
    FakeLinkView view;
    std::unique_ptr<LinkControl> link;

    void makeLink() { link = std::make_unique<LinkControl>(state, view, newRs232c(), newUsb()); }
};
