#pragma once

#include "commands/commandbuttons.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <array>
#include <vector>

class QAction;
class QMenu;
#include <QToolBar>
class QToolButton;
class QWidget;
struct AppState;

// The five command toolbars `tlbCmd0` … `tlbCmd4`, one per model family, built from the button
// tables of CommandToolbarModel and kept in step with it. Clicks become command keys; the main
// window dispatches them (`commandKey`) and its dispatcher rewrites the buttons through model().
class CommandToolbars : public QObject {
    Q_OBJECT
public:
    // The toolbars are children of `strip` (the toolbar strip `picCmd`), which also gets the
    // keyboard focus back after each click.
    CommandToolbars(AppState& state, QWidget* strip);
    ~CommandToolbars() override;

    CommandToolbarModel& model() { return m_model; }
    const CommandToolbarModel& model() const { return m_model; }

    QToolBar* toolbar(int index) const { return m_bars.at(index).bar; }
    QToolButton* button(int toolbar, int index) const;
    // Index of the first button of `toolbar` carrying `key`, or -1.
    int buttonIndex(int toolbar, const QString& key) const;
    // The action of drop-down item `index` (1-based, separators counted).
    QAction* menuAction(int toolbar, int button, int index) const;

    // Only the family's toolbar is visible; family 1's interface menu follows the link kind.
    void applyModelFamily(int modelFamily, int interfaceKind);
    // The button-update rules run before a key is acted on.
    void applyKey(const QString& key);
    // The link-dependent button states of the activation.
    void applyLinkState(int interfaceKind, const QString& serialSettings);
    void setLogButtons(bool logOpen);

    // The Tools menu items "&Load Imager Config", "Setup &Imager", "&Save Imager Config":
    // exactly the one of the last configuration-tool key is checked.
    void setConfigToolActions(QAction* load, QAction* setup, QAction* save);
    void setFocusTarget(QWidget* w) { m_focusTarget = w; }

    // The configuration-tool buttons (keys "$$", "$$LoadConfig$$", "$$SetupImager$$",
    // "$$SaveConfig$$") shown or hidden together; usable only with the converter present.
    void setConfigToolsShown(bool shown, bool converterPresent);
    static bool isConfigToolKey(const QString& key);

    // The same paths the mouse takes, for the keyboard and for tests.
    void clickButton(int toolbar, int button);
    void clickMenuItem(int toolbar, int button, int index);

signals:
    // A click produced a key for the dispatcher.
    void commandKey(const QString& key);
    // Double click on a toolbar: show or hide the hex and checksum window.
    void toggleHexTool();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Bar {
        QPointer<QToolBar> bar;
        std::vector<QToolButton*> buttons;
        std::vector<QAction*> placed; // the toolbar's action for each button, for hiding
        std::vector<QMenu*> menus;
        std::vector<std::vector<QAction*>> items;
    };
    void build(int index, QWidget* strip);
    void refresh();

    AppState& m_state;
    CommandToolbarModel m_model;
    std::array<Bar, CommandToolbarModel::kToolbars> m_bars;
    std::array<QPointer<QAction>, 3> m_configActions;
    QPointer<QWidget> m_strip;
    QPointer<QWidget> m_focusTarget;
};
