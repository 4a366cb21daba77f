/*
 * Holds the buttons and drop-down menus of five command toolbars, one per model family, as plain
 * data, and rewrites them as commands go out and the link changes. The anonymous namespace builds
 * the menu tables and one toolbar per family, and the constructor stores them in m_bars at indexes
 * 0 to 4. applyKey and preprocessMenuClick rewrite keys, pictures, tips, visibility and enabled
 * states, mostly across all toolbars at once. applyLinkState, setComFromTexts and setLogButtons
 * follow the link kind and the log. Changes are reported through notify, which calls the changed
 * callback when one is set.
 */
#include "commands/commandbuttons.h"

#include "app/linkkind.h"

#include "link/portinfo.h"

#include <initializer_list>

namespace {

using Menu = std::vector<CommandMenuItem>;

// The item keeps the struct defaults: not a separator, visible and enabled.
CommandMenuItem item(const char* text, const char* key) { return {QString::fromUtf8(text), QString::fromUtf8(key)}; }

// A separator has empty text and key. preprocessMenuClick returns an empty key for it, but it
// still takes up a menu position.
CommandMenuItem sep()
{
    CommandMenuItem s;
    s.separator = true;
    return s;
}

// Concatenates the parts in order, so shared groups land at fixed positions that the position
// arithmetic below relies on.
Menu join(std::initializer_list<Menu> parts)
{
    Menu out;
    for (const Menu& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// ---- drop-down menus shared by several toolbars ----

const Menu kLogMenu = {item("Save Log", "$$LogSave$$"), item("Clear Log", "$$LogClear$$")};

// Choosing one of these makes the "g" button send that key on its next click (see
// preprocessMenuClick).
const Menu kSyncMenuSetup = {item("Sync on", "g"), item("Setup mode", "Setup ZQIM7720")};
const Menu kSyncMenuSnap = {item("Sync on", "g"), item("Snap Shot (gray)", "iG"), item("Snap Shot (color)", "iC")};

// Ten items, "Interval 0sec" to "Interval 9sec", sending "contintvl=0" to "contintvl=9".
Menu intervalItems()
{
    Menu m;
    for (int s = 0; s <= 9; ++s)
        m.push_back({QStringLiteral("Interval %1sec").arg(s), QStringLiteral("contintvl=%1").arg(s)});
    return m;
}

// Thirteen items: two mode items, a separator, then the ten intervals.
const Menu kContinueMenu =
    join({{item("Continuous Reading Mode", "continue"), item("Terminate Continuous Reading Mode", "stop"), sep()},
          intervalItems()});
// The family-1 firmware names the modes by their commands.
const Menu kContinueMenuShort = join({{item("continue", "continue"), item("stop", "stop"), sep()}, intervalItems()});

// Shared by both sync-mode menus, where they sit at positions 6 and 7 behind the modes and a
// separator.
const Menu kVoutItems = {item("outputs after READING", "VOUT=0"), item("outputs after SYNC-OFF", "VOUT=1")};

// Six items, so applyKey's loop from position 8 never touches this menu.
const Menu kSyncModeMenuShort = join({{item("0:Normal Mode", "SYNCMODE=0"), item("1:Read Timeout Mode", "SYNCMODE=1"),
                                       item("2:External SYNC Mode", "SYNCMODE=2"), sep()},
                                      kVoutItems});

// Items 8 on: only shown while symbol sensing (SYNCMODE=3) is chosen.
const Menu kSensingGroup = {
    sep(),
    item("0.5sec of reading timeout", "LFDECLIM=1"),
    item("1.0sec of reading timeout", "LFDECLIM=2"),
    item("2.0sec of reading timeout", "LFDECLIM=4"),
    item("5.0sec of reading timeout", "LFDECLIM=10"),
    item("10.sec of reading timeout", "LFDECLIM=20"),
    sep(),
    item("height sensitive", "VSENS=0"),
    item("medium height sensitive", "VSENS=1"),
    item("normal sensitive", "VSENS=2"),
    item("medium low sensitive", "VSENS=3"),
    item("low sensitive", "VSENS=4"),
    sep(),
    item("Verify OFF", "LFVERIFY=0"),
    item("Verify ON", "LFVERIFY=1"),
    sep(),
    item("0.5.sec of reading timeout", "LFVWAIT=1"),
    item("1.0.sec of reading timeout", "LFVWAIT=2"),
    item("2.0.sec of reading timeout", "LFVWAIT=4"),
    item("3.0.sec of reading timeout", "LFVWAIT=6"),
    item("5.0.sec of reading timeout", "LFVWAIT=10"),
};

Menu sensingMenu()
{
    // Positions: 1 to 4 are the sync modes, 5 is a separator, 6 and 7 are the VOUT items, and 8 to
    // 28 are the sensing group. Zero-based index 7 below is position 8, the same as
    // kFirstSensingItem in applyKey.
    Menu m = join({{item("0:Normal Mode", "SYNCMODE=0"), item("1:Read Timeout Mode", "SYNCMODE=1"),
                    item("2:External SYNC Mode", "SYNCMODE=2"), item("3:Symbol Sensing Mode", "SYNCMODE=3"), sep()},
                   kVoutItems,
                   kSensingGroup});
    // The toolbar starts in normal mode.
    for (size_t i = 7; i < m.size(); ++i)
        m[i].visible = false;
    return m;
}

// Family 4's counterpart of the sensing menu. The button's picture flips through kFlips rather
// than through SYNCMODE handling.
const Menu kLfModeMenu = {item("0::Normal Mode", "LFMODE=0"), item("1:Symbol Sensing Mode", "LFMODE=1"), sep(),
                          item("Verify OFF", "LFVERIFY=0"), item("Verify ON", "LFVERIFY=1")};

const Menu kTestMenu = {item("Default reading operation", "TEST=0"),
                        item("Setting Test Mode", "TEST=1"),
                        sep(),
                        item("10 times of test", "TMN=10"),
                        item("20 times of test", "TMN=20"),
                        item("50 times of test", "TMN=50"),
                        item("100 times of test", "TMN=100")};

const Menu kCameraMenu = {item("Turn on", "CAMPOS=0"), item("Turn off", "CAMPOS=1")};

// Width items have index 1-4 and height items 6-9: the tag arithmetic depends on it.
const Menu kDecodeAreaMenu = {item("4/4 (width)", "CAPX=0"),
                              item("3/4 (width)", "CAPX=1"),
                              item("2/4 (width)", "CAPX=2"),
                              item("1/4 (width)", "CAPX=3"),
                              sep(),
                              item("4/4 (height)", "CAPY=0"),
                              item("3/4 (height)", "CAPY=1"),
                              item("2/4 (height)", "CAPY=2"),
                              item("1/4 (height)", "CAPY=3")};

const Menu kClipMenu = {item("Clip Disable", "IMODE=0"), item("Clip Enable", "IMODE=1")};

// The two tables share keys and differ only in the second port's name, so setComFromTexts can swap
// texts by position.
const Menu kComFromUsbMenu = {item("RS-232C", "COMFROM=0"), item("USB", "COMFROM=1"),
                              item("RS-232C, USB", "COMFROM=2")};
const Menu kComFromNetMenu = {item("RS-232C", "COMFROM=0"), item("NET", "COMFROM=1"),
                              item("RS-232C, NET", "COMFROM=2")};

// The order matters: the index of a speed plus Speed1200 is its picture, so "9600bps" at index 3
// gives 18.
const QStringList kSpeeds = {QStringLiteral("1200bps"),  QStringLiteral("2400bps"),  QStringLiteral("4800bps"),
                             QStringLiteral("9600bps"),  QStringLiteral("19200bps"), QStringLiteral("38400bps"),
                             QStringLiteral("57600bps"), QStringLiteral("115200bps")};

// Each item's key equals its text, so choosing one sends the speed string itself.
Menu speedMenu()
{
    Menu m;
    for (const QString& s : kSpeeds)
        m.push_back({s, s});
    return m;
}

const Menu kConfigMenu = {item("Load Imager Config", "$$LoadConfig$$"), item("Set Imager Config", "$$SetupImager$$"),
                          item("Save Imager Config", "$$SaveConfig$$")};

// ---- buttons ----

CommandButton button(const char* key, const char* tip, int image, Menu menu = {}, bool separatorBefore = false)
{
    CommandButton b;
    b.key = QString::fromUtf8(key);
    b.tip = QString::fromUtf8(tip);
    b.image = image;
    b.menu = std::move(menu);
    b.separatorBefore = separatorBefore;
    return b;
}

// The decode area starts at the full width (index 1) and the full height (index 6).
constexpr int kDecodeAreaTag = 6;

// The tag packs both choices as 5 × (height index − 5) + width index. The start value 6 is width 1
// (4/4) and height 6 (4/4). decodeAreaButton finds this button by the exact tip text given here,
// so the two strings must stay equal.
CommandButton decodeArea()
{
    CommandButton b = button("", "deocde area", CommandImage::DecodeArea + kDecodeAreaTag, kDecodeAreaMenu);
    b.tag = QString::number(kDecodeAreaTag);
    return b;
}

CommandButton logButton() { return button("$$LogSave$$", "Log", CommandImage::LogOff, kLogMenu); }
CommandButton comSettings() { return button("$$ComSettings$$", "Property", CommandImage::LinkRs232c, {}, true); }
// Speed1200 + 3 is the picture for "9600bps", matching the key.
CommandButton speedButton() { return button("9600bps", "9600bps", CommandImage::Speed1200 + 3, speedMenu()); }
CommandButton configButton()
{
    return button("$$SetupImager$$", "Set Imager Config", CommandImage::SetupImager, kConfigMenu);
}
CommandButton closeButton() { return button("$$Close$$", "Close", CommandImage::Close, {}, true); }
// Starts on "continue". kFlips then swaps it with "stop" each time that key is applied.
CommandButton continueButton(bool shortTexts)
{
    return button("continue", shortTexts ? "continue" : "Continuous Reading Mode", CommandImage::ContinueStopped,
                  shortTexts ? kContinueMenuShort : kContinueMenu, true);
}
CommandButton syncModeButton(Menu menu)
{
    return button("SYNCMODE=0", "Normal Mode", CommandImage::SyncMode0, std::move(menu));
}
CommandButton testButton()
{
    return button("TEST=1", "Default reading operation", CommandImage::TestDefault, kTestMenu);
}
// The key is the command the next click sends, so a camera that starts on carries "CAMPOS=1".
CommandButton cameraButton() { return button("CAMPOS=1", "Turn off", CommandImage::CameraOff, kCameraMenu, true); }
CommandButton clipButton() { return button("IMODE=1", "clip area", CommandImage::ClipOff, kClipMenu); }
CommandButton comFromButton(Menu menu)
{
    // The picture is ComFromSerial plus menu index 1, the "RS-232C" item that "COMFROM=0" sends,
    // as preprocessMenuClick would set it.
    return button("COMFROM=0", "RS-232C", CommandImage::ComFromSerial + 1, std::move(menu), true);
}

// Model family 0: a plain reader.
std::vector<CommandButton> toolbar0()
{
    return {
        logButton(),           button("g", "Sync on", CommandImage::SyncOn),
        continueButton(false), testButton(),
        comSettings(),         speedButton(),
        closeButton(),
    };
}

// Model family 1: setup test, sync modes without sensing, USB or network second port.
std::vector<CommandButton> toolbar1()
{
    // Enabled by preprocessMenuClick only after a setup command is chosen, and disabled by
    // applyLinkState on RS-232C.
    CommandButton cancel = button("SetupCancel", "Setup Cancel", CommandImage::SetupCancel);
    return {
        logButton(),
        button("g", "Sync on", CommandImage::SyncOn, kSyncMenuSetup),
        cancel,
        continueButton(true),
        syncModeButton(kSyncModeMenuShort),
        testButton(),
        comFromButton(kComFromUsbMenu),
        comSettings(),
        speedButton(),
        configButton(),
        closeButton(),
    };
}

// Model family 2: snapshots, symbol sensing, camera, decode area, clipping.
std::vector<CommandButton> toolbar2()
{
    return {
        logButton(),           button("g", "Sync on", CommandImage::SyncOn, kSyncMenuSnap),
        continueButton(false), syncModeButton(sensingMenu()),
        testButton(),          cameraButton(),
        decodeArea(),          clipButton(),
        comSettings(),         speedButton(),
        configButton(),        closeButton(),
    };
}

// Model family 3: as family 2, with a network second port instead of clipping.
std::vector<CommandButton> toolbar3()
{
    return {
        logButton(),           button("g", "Sync on", CommandImage::SyncOn, kSyncMenuSnap),
        continueButton(false), syncModeButton(sensingMenu()),
        testButton(),          cameraButton(),
        decodeArea(),          comFromButton(kComFromNetMenu),
        comSettings(),         speedButton(),
        configButton(),        closeButton(),
    };
}

// Model family 4: symbol sensing has its own mode command.
std::vector<CommandButton> toolbar4()
{
    return {
        logButton(),           button("g", "Sync on", CommandImage::SyncOn, kSyncMenuSnap),
        continueButton(false), button("LFMODE=1", "Normal Mode", CommandImage::SensingOff, kLfModeMenu),
        testButton(),          cameraButton(),
        decodeArea(),          clipButton(),
        comSettings(),         speedButton(),
        configButton(),        closeButton(),
    };
}

// A button carrying any of these is in setup mode. applyLinkState turns such buttons back into "g"
// on RS-232C and disables these menu items there.
const QStringList kSetupKeys = {QStringLiteral("SetupMode"), QStringLiteral("Setup ZQIM7720"),
                                QStringLiteral("Setup ZQIM70"), QStringLiteral("SetupTest")};
const QStringList kConfigKeys = {QStringLiteral("$$LoadConfig$$"), QStringLiteral("$$SetupImager$$"),
                                 QStringLiteral("$$SaveConfig$$")};
// Indexed by the SYNCMODE number 0 to 3.
const QStringList kSyncModeTips = {QStringLiteral("Normal Mode"), QStringLiteral("Read Timeout Mode"),
                                   QStringLiteral("External SYNC Mode"), QStringLiteral("Auto Sensing Mode")};

// Menu positions from this one on belong to the sensing group.
constexpr int kFirstSensingItem = 8;

// Rewrites of a button that carries the received key itself: image, next key, tip.
struct Flip {
    // Matched against the whole key applied, not a prefix.
    const char* key;
    int image;
    const char* nextKey; // null: the key stays
    const char* tip;     // null: the tip stays
};
// Every pair of entries that names each other's key in nextKey is a toggle, so a button flips back
// and forth each time its current key is applied. Entries without nextKey only change the picture.
const Flip kFlips[] = {
    {"iG", CommandImage::SnapGray, nullptr, nullptr},
    {"iC", CommandImage::SnapColor, nullptr, nullptr},
    {"g", CommandImage::SyncOn, nullptr, nullptr},
    {"SetupMode", CommandImage::SetupMode, nullptr, nullptr},
    {"Setup ZQIM7720", CommandImage::SetupMode, nullptr, nullptr},
    {"Setup ZQIM70", CommandImage::SetupMode, nullptr, nullptr},
    {"SetupTest", CommandImage::SetupMode, nullptr, nullptr},
    {"CAMPOS=0", CommandImage::CameraOff, "CAMPOS=1", "Turn off"},
    {"CAMPOS=1", CommandImage::CameraOn, "CAMPOS=0", "Turn on"},
    {"IMODE=0", CommandImage::ClipOff, "IMODE=1", nullptr},
    {"IMODE=1", CommandImage::ClipOn, "IMODE=0", nullptr},
    {"continue", CommandImage::ContinueRunning, "stop", "Terminate Continuous Reading Mode"},
    {"stop", CommandImage::ContinueStopped, "continue", "Continuous Reading Mode"},
    {"LFMODE=1", CommandImage::SensingOn, "LFMODE=0", "Normal Mode"},
    {"LFMODE=0", CommandImage::SensingOff, "LFMODE=1", "Symbol Sensing Mode"},
    {"TEST=1", CommandImage::TestSetting, "TEST=0", "Setting Test Mode"},
    {"TEST=0", CommandImage::TestDefault, "TEST=1", "Default reading operation"},
};

// While symbol sensing runs, continuous reading and the test mode make no sense.
void enableSensingDependents(std::vector<CommandButton>& bar, bool on)
{
    // Both keys of each toggle are tested because the continue and test buttons carry whichever
    // command they will send next.
    for (CommandButton& b : bar) {
        if (b.key == QLatin1String("continue") || b.key == QLatin1String("stop") || b.key == QLatin1String("TEST=0") ||
            b.key == QLatin1String("TEST=1"))
            b.enabled = on;
    }
}

} // namespace

// A check button sends its tag with its state appended. For example, tag "ABC" with value 1 sends
// "ABC1"; any other style sends the key.
QString CommandButton::clickKey() const { return style == 1 ? tag + QString::number(value) : key; }

CommandMenuItem* CommandButton::item(int index)
{
    // Index 1 is menu[0]. An index of 0, a negative index or one past the size gives null.
    return index >= 1 && index <= int(menu.size()) ? &menu[size_t(index - 1)] : nullptr;
}

const CommandMenuItem* CommandButton::item(int index) const
{
    return index >= 1 && index <= int(menu.size()) ? &menu[size_t(index - 1)] : nullptr;
}

// The order of the builders is the toolbar index. setComFromTexts relies on family 1 being at
// index 1.
CommandToolbarModel::CommandToolbarModel() { m_bars = {toolbar0(), toolbar1(), toolbar2(), toolbar3(), toolbar4()}; }

const QStringList& CommandToolbarModel::speedKeys() { return kSpeeds; }
const QStringList& CommandToolbarModel::setupKeys() { return kSetupKeys; }

// For example, "38400bps" is at index 5 and gives 20, while "300bps" gives −1.
int CommandToolbarModel::speedImage(const QString& key)
{
    const int i = int(kSpeeds.indexOf(key));
    return i < 0 ? -1 : CommandImage::Speed1200 + i;
}

// Searches one toolbar only. m_bars.at throws std::out_of_range for a toolbar outside 0 to 4.
CommandButton* CommandToolbarModel::find(int toolbar, const QString& key)
{
    for (CommandButton& b : m_bars.at(toolbar))
        if (b.key == key)
            return &b;
    return nullptr;
}

CommandButton* CommandToolbarModel::decodeAreaButton(int toolbar)
{
    for (CommandButton& b : m_bars.at(toolbar))
        if (b.key.isEmpty() && b.tip == QLatin1String("deocde area"))
            return &b;
    return nullptr;
}

void CommandToolbarModel::notify()
{
    // An empty std::function throws when called, so the callback is only called once it has been
    // set.
    if (changed)
        changed();
}

void CommandToolbarModel::applyKey(const QString& key)
{
    // Keys are sorted into one kind, tested in this order, so a key ending in "bps" is never taken
    // as a sync mode. Only the branch for that kind runs on each button.
    const bool speed = key.endsWith(QLatin1String("bps"));
    const bool syncMode = !speed && key.startsWith(QLatin1String("SYNCMODE="));
    const bool logClear = key == QLatin1String("$$LogClear$$");
    const bool configTool = kConfigKeys.contains(key);
    // "SYNCMODE=0" to "SYNCMODE=3" give 0 to 3. Any other value gives −1: the button still takes
    // the key, but its picture, tip and menu stay.
    const int syncIndex = syncMode ? int(QStringList{QStringLiteral("SYNCMODE=0"), QStringLiteral("SYNCMODE=1"),
                                                     QStringLiteral("SYNCMODE=2"), QStringLiteral("SYNCMODE=3")}
                                             .indexOf(key))
                                   : -1;
    const Flip* flip = nullptr;
    // Flip keys are unique, so at most one entry matches.
    for (const Flip& f : kFlips)
        if (key == QLatin1String(f.key))
            flip = &f;

    bool any = false;
    for (auto& bar : m_bars) {
        for (CommandButton& b : bar) {
            if (speed) {
                // An unknown speed would leave the button sending a command the reader cannot
                // follow, so only the eight real speeds are taken over.
                const int image = speedImage(key);
                // Every speed button on every toolbar takes the new speed, and its key, tip and
                // picture all become that speed.
                if (b.key.endsWith(QLatin1String("bps")) && image >= 0) {
                    b.key = key;
                    b.tip = key;
                    b.image = image;
                    any = true;
                }
            } else if (syncMode) {
                if (!b.key.startsWith(QLatin1String("SYNCMODE=")))
                    continue;
                b.key = key;
                if (syncIndex >= 0) {
                    b.image = CommandImage::SyncMode0 + syncIndex;
                    b.tip = kSyncModeTips[syncIndex];
                    // Positions 8 to the menu's size. On the 28-item sensing menu these show only
                    // for SYNCMODE=3; on the 6-item short menu the loop does not run.
                    for (int i = kFirstSensingItem; i <= int(b.menu.size()); ++i)
                        b.item(i)->visible = syncIndex == 3;
                }
                any = true;
            } else if (logClear) {
                // The log button then sends "$$LogClear$$" and shows the clear picture until
                // setLogButtons puts "$$LogSave$$" back.
                if (b.key == QLatin1String("$$LogSave$$")) {
                    b.image = CommandImage::LogClear;
                    b.key = key;
                    any = true;
                }
            } else if (configTool) {
                if (!kConfigKeys.contains(b.key))
                    continue;
                b.key = key;
                static const int images[] = {CommandImage::LoadConfig, CommandImage::SetupImager,
                                             CommandImage::SaveConfig};
                static const char* tips[] = {"Load Imager Config", "Set Imager Config", "Save Imager Config"};
                // The key is known to be in kConfigKeys, so i is 0 to 2 and indexes both tables.
                const int i = int(kConfigKeys.indexOf(key));
                b.image = images[i];
                b.tip = QString::fromLatin1(tips[i]);
                any = true;
            } else if (flip && b.key == key) {
                b.image = flip->image;
                if (flip->nextKey)
                    b.key = QString::fromLatin1(flip->nextKey);
                if (flip->tip)
                    b.tip = QString::fromLatin1(flip->tip);
                // Sensing on ("LFMODE=1" applied) disables continuous reading and the test mode on
                // the same toolbar, and "LFMODE=0" enables them again.
                if (key == QLatin1String("LFMODE=1") || key == QLatin1String("LFMODE=0"))
                    enableSensingDependents(bar, key == QLatin1String("LFMODE=0"));
                any = true;
            }
        }
    }
    if (configTool) {
        // Stored even when no button matched, so a config key always ends in notify.
        m_checkedConfigTool = key;
        any = true;
    }
    if (any)
        notify();
}

// Returns empty for a button outside the toolbar, an index outside the menu or a separator, and
// otherwise the item's key.
QString CommandToolbarModel::preprocessMenuClick(int toolbar, int button, int index, int interfaceKind)
{
    auto& bar = m_bars.at(toolbar);
    if (button < 0 || button >= int(bar.size()))
        return {};
    CommandButton& parent = bar[size_t(button)];
    const CommandMenuItem* menuItem = parent.item(index);
    if (!menuItem || menuItem->separator)
        return {};
    const QString k = menuItem->key;
    const QString itemText = menuItem->text;

    // The prefix runs up to and including '='; a key ending in "bps" has prefix "bps"; any other
    // key is its own prefix. For example, "LFDECLIM=10" gives "LFDECLIM=", "9600bps" gives "bps"
    // and "continue" stays "continue".
    const int eq = int(k.indexOf(u'='));
    QString prefix = eq >= 0 ? k.left(eq + 1) : k;
    if (eq < 0 && k.endsWith(QLatin1String("bps")))
        prefix = QStringLiteral("bps");
    // "$$" keys are program actions and change no button here.
    if (prefix.trimmed().startsWith(QLatin1String("$$")))
        return k;

    if (prefix == QLatin1String("CAPX=") || prefix == QLatin1String("CAPY=")) {
        const int tag = parent.tag.toInt();
        // tag % 5 is the width index. A width item replaces it, and a height item rebuilds the
        // upper part from index − 5. For example, from tag 6, "2/4 (width)" (index 3) gives 6 − 1
        // + 3 = 8 and picture 47. Then "1/4 (height)" (index 9) gives 45 + 3 − 25 = 23 and picture
        // 62.
        const int next = prefix == QLatin1String("CAPX=") ? tag - (tag % 5) + index : 5 * index + (tag % 5) - 25;
        parent.tag = QString::number(next);
        parent.image = CommandImage::DecodeArea + next;
        notify();
        return k;
    }

    static const QStringList handledLater = {
        QStringLiteral("bps"),        QStringLiteral("continue"),   QStringLiteral("stop"),
        QStringLiteral("contintvl="), QStringLiteral("SYNCMODE="),  QStringLiteral("LFMODE="),
        QStringLiteral("TEST="),      QStringLiteral("TMN="),       QStringLiteral("VOUT="),
        QStringLiteral("LABELS="),    QStringLiteral("LFMOVELIM="), QStringLiteral("LFDECLIM="),
        QStringLiteral("LFPOINTER="), QStringLiteral("VSENS="),     QStringLiteral("LFVERIFY="),
        QStringLiteral("LFVWAIT="),   QStringLiteral("CAMPOS="),    QStringLiteral("IMODE=")};
    // These keys come back unchanged, with no button touched here.
    if (handledLater.contains(prefix))
        return k;

    static const QStringList triggers = {QStringLiteral("g"), QStringLiteral("iC"), QStringLiteral("iG")};
    const bool setup = kSetupKeys.contains(k);
    const bool trigger = triggers.contains(k);
    const bool comFrom =
        k == QLatin1String("COMFROM=0") || k == QLatin1String("COMFROM=1") || k == QLatin1String("COMFROM=2");
    // Only setup, trigger and COMFROM keys go on to rewrite buttons across all toolbars.
    if (!setup && !trigger && !comFrom)
        return k;

    // The g button repeats whatever trigger or setup command was last chosen from its menu;
    // SetupCancel only makes sense while a setup test may be running.
    for (auto& b2 : m_bars) {
        for (CommandButton& b : b2) {
            // Example: choosing "Setup ZQIM7720" on family 1 puts that key on its "g" button and
            // enables SetupCancel. Choosing "Sync on" afterwards finds the setup key, puts "g"
            // back and disables SetupCancel. Triggers replace only buttons holding a trigger or
            // setup key.
            if (setup || trigger) {
                if (b.key == QLatin1String("SetupCancel"))
                    b.enabled = setup;
                else if (kSetupKeys.contains(b.key) || (setup ? b.key == QLatin1String("g") : triggers.contains(b.key)))
                    b.key = k;
            } else if (b.key.startsWith(QLatin1String("COMFROM="))) {
                b.key = k;
                b.tip = itemText;
                const bool network = IsNetworkKind(static_cast<LinkKind>(interfaceKind));
                // The menu index 1 to 3 selects the picture. For example, "NET" (index 2) on a
                // network link gives 63 + 2 = 65, and "RS-232C" on a serial base gives 33 + 1 =
                // 34.
                b.image = index + (network ? CommandImage::ComFromNet : CommandImage::ComFromSerial);
            }
        }
    }
    notify();
    return k;
}

void CommandToolbarModel::applyLinkState(int interfaceKind, const QString& serialSettings)
{
    const LinkKind kind = static_cast<LinkKind>(interfaceKind);
    const bool rs232c = kind == LinkKind::RS232C;
    // RS-232C and any kind not listed keep the RS-232C picture.
    int linkImage = CommandImage::LinkRs232c;
    switch (kind) {
    case LinkKind::USB: linkImage = CommandImage::LinkUsb; break;
    case LinkKind::MultiTerminal: linkImage = CommandImage::LinkMulti; break;
    case LinkKind::TcpClient:
    case LinkKind::TcpServer: linkImage = CommandImage::LinkTcp; break;
    case LinkKind::Udp: linkImage = CommandImage::LinkUdp; break;
    default: break;
    }
    PortInfo fields;
    SplitSettingsForPanel(serialSettings, fields);
    // A speed field of "19200" becomes "19200bps", picture 19. A value outside the eight speeds
    // gives −1, and then the button keeps its picture and tip.
    const QString currentSpeed = fields.speed + QStringLiteral("bps");
    const int speedImg = speedImage(currentSpeed);

    for (auto& bar : m_bars) {
        for (CommandButton& b : bar) {
            if (b.key == QLatin1String("$$ComSettings$$")) {
                b.image = linkImage;
            } else if (kSpeeds.contains(b.key)) {
                if (speedImg >= 0) {
                    b.image = speedImg;
                    b.tip = currentSpeed;
                }
                // The key is kept equal to the tip, so it becomes the new speed only when that
                // speed was known.
                b.key = b.tip;
                // The speed applies only to RS-232C, so on any other link the button is disabled.
                b.enabled = rs232c;
            } else if (kSetupKeys.contains(b.key)) {
                // Setup tests need the USB or network reader; on RS-232C the button syncs.
                if (rs232c) {
                    // On RS-232C a button in setup mode falls back to sync. On other links it
                    // keeps its setup key.
                    b.key = QStringLiteral("g");
                    b.tip = QStringLiteral("Sync on");
                    b.image = CommandImage::SyncOn;
                }
            } else if (b.key == QLatin1String("SetupCancel")) {
                // Only disabled here. On other links it keeps whatever state preprocessMenuClick
                // last gave it.
                if (rs232c)
                    b.enabled = false;
            }
            // Every button's menu is checked, so setup items are disabled on RS-232C and
            // re-enabled on any other link.
            for (CommandMenuItem& m : b.menu)
                if (kSetupKeys.contains(m.key))
                    m.enabled = !rs232c;
        }
    }
    notify();
}

void CommandToolbarModel::setComFromTexts(int interfaceKind)
{
    const bool network = IsNetworkKind(static_cast<LinkKind>(interfaceKind));
    const Menu& texts = network ? kComFromNetMenu : kComFromUsbMenu;
    // Only toolbar 1 has the COMFROM button whose names are swapped. Keys stay, since both tables
    // share them.
    for (CommandButton& b : m_bars[1]) {
        if (!b.key.startsWith(QLatin1String("COMFROM=")))
            continue;
        // Texts are copied by position, up to the shorter of the two menus.
        for (size_t i = 0; i < b.menu.size() && i < texts.size(); ++i)
            b.menu[i].text = texts[i].text;
    }
    notify();
}

void CommandToolbarModel::setLogButtons(bool logOpen)
{
    for (auto& bar : m_bars) {
        for (CommandButton& b : bar) {
            if (b.key == QLatin1String("$$LogSave$$") || b.key == QLatin1String("$$LogClear$$")) {
                // Both log keys are reset to "$$LogSave$$", which undoes the clear key that
                // applyKey may have set.
                b.key = QStringLiteral("$$LogSave$$");
                b.image = logOpen ? CommandImage::LogOn : CommandImage::LogOff;
                b.recording = logOpen;
            }
        }
    }
    notify();
}
