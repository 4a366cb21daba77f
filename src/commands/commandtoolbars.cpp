/*
 * Builds one QToolBar per table of CommandToolbarModel and keeps its widgets in step with those
 * tables. The model's changed callback runs refresh, which copies icon, tooltip, key, tag,
 * enabled, checked and menu-item state onto the widgets. Bar holds parallel vectors indexed by
 * button position, so model button b is always widget b. Clicks on a button or a menu item become
 * commandKey signals, and the toolbar stays disabled while the signal is handled. applyModelFamily
 * shows only the toolbar of the current model family.
 */
#include "commands/commandtoolbars.h"

#include "app/appstate.h"
#include "commands/commandimages.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace {
// Dynamic properties that remember the image and recording flag last drawn on each button, so
// refresh redraws an icon only when one of them changes.
constexpr const char* kImageProperty = "commandImage";
constexpr const char* kRecordingProperty = "recording";
} // namespace

CommandToolbars::CommandToolbars(AppState& state, QWidget* strip) : QObject(strip), m_state(state), m_strip(strip)
{
    for (int i = 0; i < CommandToolbarModel::kToolbars; ++i)
        build(i, strip);
    // The callback is set only after every toolbar is built. The explicit refresh then brings the
    // new widgets up to the model's state once.
    m_model.changed = [this] { refresh(); };
    refresh();
    applyModelFamily(m_state.settings.ModelFamily, m_state.settings.InterfaceKind);
}

CommandToolbars::~CommandToolbars()
{
    // m_model is destroyed after this body runs; clearing the callback stops it from calling
    // refresh on an object already being torn down. bar.bar is a QPointer, so toolbars the strip
    // has already deleted come out as null, and deleting null does nothing.
    m_model.changed = nullptr;
    // The toolbars live in the strip's layout but are ours: without us nothing drives them.
    for (Bar& bar : m_bars)
        delete bar.bar.data();
}

void CommandToolbars::build(int index, QWidget* strip)
{
    Bar& bar = m_bars[size_t(index)];
    bar.bar = new QToolBar(strip);
    bar.bar->setObjectName(QStringLiteral("tlbCmd%1").arg(index));
    bar.bar->setIconSize(QSize(CommandImages::kSize, CommandImages::kSize));
    bar.bar->setMovable(false);
    bar.bar->setFloatable(false);
    bar.bar->installEventFilter(this);

    const auto& buttons = m_model.buttons(index);
    for (int b = 0; b < int(buttons.size()); ++b) {
        const CommandButton& def = buttons[size_t(b)];
        // A separator goes only between buttons; separatorBefore on the first button is ignored.
        if (def.separatorBefore && b > 0)
            bar.bar->addSeparator();
        auto* tb = new QToolButton(bar.bar);
        tb->setObjectName(QStringLiteral("tlbCmd%1_%2").arg(index).arg(b));
        // Style 1 makes the button a toggle whose checked state refresh takes from def.value.
        tb->setCheckable(def.style == 1);
        tb->setAutoRaise(true);
        // The lambda captures positions, not the definition, so clickButton reads the model entry
        // as it is at click time.
        connect(tb, &QToolButton::clicked, this, [this, index, b] { clickButton(index, b); });
        QMenu* menu = nullptr;
        std::vector<QAction*> actions;
        if (!def.menu.empty()) {
            menu = new QMenu(tb);
            // m is 1-based to match clickMenuItem and menuAction. Separators get an action too, so
            // each action's position stays aligned with def.menu.
            for (int m = 1; m <= int(def.menu.size()); ++m) {
                const CommandMenuItem& it = def.menu[size_t(m - 1)];
                QAction* a = it.separator ? menu->addSeparator() : menu->addAction(it.text);
                if (!it.separator)
                    connect(a, &QAction::triggered, this, [this, index, b, m] { clickMenuItem(index, b, m); });
                actions.push_back(a);
            }
            tb->setMenu(menu);
            // The main part of the button clicks, and its arrow opens the drop-down.
            tb->setPopupMode(QToolButton::MenuButtonPopup);
        }
        // addWidget returns the action that holds the button in the toolbar; showing or hiding a
        // widget inside a QToolBar goes through that action. These four vectors each gain one
        // entry per button; buttons without a drop-down get a null menu and no items.
        bar.placed.push_back(bar.bar->addWidget(tb));
        bar.buttons.push_back(tb);
        bar.menus.push_back(menu);
        bar.items.push_back(std::move(actions));
    }
}

void CommandToolbars::refresh()
{
    for (int t = 0; t < CommandToolbarModel::kToolbars; ++t) {
        Bar& bar = m_bars[size_t(t)];
        const auto& buttons = m_model.buttons(t);
        // Both bounds hold, so buttons the model has beyond those built get no widget.
        for (size_t b = 0; b < buttons.size() && b < bar.buttons.size(); ++b) {
            const CommandButton& def = buttons[b];
            QToolButton* tb = bar.buttons[b];
            // On the first refresh both properties are unset QVariants, so every icon is drawn
            // once.
            if (tb->property(kImageProperty) != def.image || tb->property(kRecordingProperty) != def.recording) {
                tb->setIcon(CommandImages::icon(def.image, def.recording));
                tb->setProperty(kImageProperty, def.image);
                tb->setProperty(kRecordingProperty, def.recording);
            }
            tb->setToolTip(def.tip);
            tb->setProperty("key", def.key);
            tb->setProperty("tag", def.tag);
            tb->setEnabled(def.enabled);
            if (def.style == 1)
                tb->setChecked(def.value != 0);
            for (size_t m = 0; m < def.menu.size() && m < bar.items[b].size(); ++m) {
                QAction* a = bar.items[b][m];
                const CommandMenuItem& it = def.menu[m];
                // A separator has no text to set, but its visibility and enabled state still
                // follow the model.
                if (!it.separator)
                    a->setText(it.text);
                a->setVisible(it.visible);
                a->setEnabled(it.enabled);
            }
        }
        if (bar.bar)
            bar.bar->update();
    }
    // Same order as the actions given to setConfigToolActions: load, setup, save.
    static const char* keys[] = {"$$LoadConfig$$", "$$SetupImager$$", "$$SaveConfig$$"};
    for (size_t i = 0; i < m_configActions.size(); ++i) {
        // The QPointer is null if the action was never given or has since been deleted.
        if (!m_configActions[i])
            continue;
        m_configActions[i]->setCheckable(true);
        // An action is checked only when its key equals the model's last configuration-tool key,
        // so at most one of the three is checked.
        m_configActions[i]->setChecked(m_model.checkedConfigTool() == QLatin1String(keys[i]));
    }
}

bool CommandToolbars::isConfigToolKey(const QString& key)
{
    // "$$" counts as a configuration tool for showing and hiding, but setConfigToolsShown leaves
    // its enabled state alone.
    return key == QLatin1String("$$") || key == QLatin1String("$$LoadConfig$$") ||
           key == QLatin1String("$$SetupImager$$") || key == QLatin1String("$$SaveConfig$$");
}

void CommandToolbars::setConfigToolsShown(bool shown, bool converterPresent)
{
    for (int t = 0; t < CommandToolbarModel::kToolbars; ++t) {
        auto& buttons = m_model.buttons(t);
        Bar& bar = m_bars[size_t(t)];
        for (size_t b = 0; b < buttons.size() && b < bar.placed.size(); ++b) {
            if (!isConfigToolKey(buttons[b].key))
                continue;
            // Hidden through the placed action rather than the button itself.
            bar.placed[b]->setVisible(shown);
            if (buttons[b].key != QLatin1String("$$"))
                buttons[b].enabled = converterPresent;
        }
    }
    // The new enabled states reach the widgets only through this refresh.
    refresh();
}

QToolButton* CommandToolbars::button(int toolbar, int index) const
{
    // std::array::at throws std::out_of_range for a bad toolbar index; a bad button index only
    // returns null.
    const Bar& bar = m_bars.at(toolbar);
    return index >= 0 && index < int(bar.buttons.size()) ? bar.buttons[size_t(index)] : nullptr;
}

int CommandToolbars::buttonIndex(int toolbar, const QString& key) const
{
    const auto& buttons = m_model.buttons(toolbar);
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i].key == key)
            return int(i);
    return -1;
}

QAction* CommandToolbars::menuAction(int toolbar, int button, int index) const
{
    const Bar& bar = m_bars.at(toolbar);
    if (button < 0 || button >= int(bar.items.size()))
        return nullptr;
    const auto& items = bar.items[size_t(button)];
    // Index 0 and anything past the last item return null, because the items are numbered from 1.
    return index >= 1 && index <= int(items.size()) ? items[size_t(index - 1)] : nullptr;
}

void CommandToolbars::applyModelFamily(int modelFamily, int interfaceKind)
{
    // Only family 1 has its interface-menu texts rewritten.
    if (modelFamily == 1)
        m_model.setComFromTexts(interfaceKind);
    // A family number with no toolbar of its own hides all of them.
    for (int i = 0; i < CommandToolbarModel::kToolbars; ++i)
        if (QToolBar* bar = m_bars[size_t(i)].bar)
            bar->setVisible(i == modelFamily);
}

void CommandToolbars::applyKey(const QString& key) { m_model.applyKey(key); }

void CommandToolbars::applyLinkState(int interfaceKind, const QString& serialSettings)
{
    m_model.applyLinkState(interfaceKind, serialSettings);
}

void CommandToolbars::setLogButtons(bool logOpen) { m_model.setLogButtons(logOpen); }

void CommandToolbars::setConfigToolActions(QAction* load, QAction* setup, QAction* save)
{
    m_configActions = {load, setup, save};
    refresh();
}

void CommandToolbars::clickButton(int toolbar, int button)
{
    auto& buttons = m_model.buttons(toolbar);
    if (button < 0 || button >= int(buttons.size()))
        return;
    QPointer<QToolBar> bar = m_bars.at(toolbar).bar;
    CommandButton& def = buttons[size_t(button)];
    // For a toggle, Qt has already flipped the checked state when clicked fires, so value takes
    // the new state and clickKey builds the key from it.
    if (def.style == 1) {
        if (QToolButton* tb = this->button(toolbar, button))
            def.value = tb->isChecked() ? 1 : 0;
        def.key = def.clickKey();
    }
    // The key is copied because def refers into the model, and the dispatcher may rewrite the
    // buttons while handling the signal.
    const QString key = def.key;
    // A second click while the first command still runs would interleave two commands.
    if (bar)
        bar->setEnabled(false);
    // The handler may delete this object; alive is then null and no member is touched afterwards.
    QPointer<CommandToolbars> alive(this);
    emit commandKey(key);
    if (!alive)
        return;
    // The toolbar may itself be gone by now, so the QPointer is checked again.
    if (bar)
        bar->setEnabled(true);
    // Focus returns to the set target, or to the strip when none is set or it has been deleted.
    if (QWidget* target = m_focusTarget ? m_focusTarget.data() : m_strip.data())
        target->setFocus();
}

void CommandToolbars::clickMenuItem(int toolbar, int button, int index)
{
    // The model decides what a menu click means; an empty key means nothing is emitted.
    const QString key = m_model.preprocessMenuClick(toolbar, button, index, m_state.settings.InterfaceKind);
    if (!key.isEmpty())
        emit commandKey(key);
}

bool CommandToolbars::eventFilter(QObject* watched, QEvent* event)
{
    // The filter is installed only on the toolbars, so this sees double-clicks the toolbar itself
    // receives. They toggle the hex tool and are consumed.
    if (event->type() == QEvent::MouseButtonDblClick) {
        for (const Bar& bar : m_bars) {
            if (watched == bar.bar) {
                emit toggleHexTool();
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}
