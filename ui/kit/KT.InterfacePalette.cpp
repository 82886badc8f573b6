/*
 * Builds the application's palette by looking up each listed colour role in the style data and
 * deriving the bevel shades from the resulting button colour. The palette is a snapshot, so a
 * later change of the style colours reaches Qt's own widgets only when ApplyInterfacePalette runs
 * again.
 */
#include "ui/kit/KT.InterfacePalette.h"

#include "ui/kit/KT.StyleResource.h"

#include <QApplication>

namespace {

QColor StyleColor(std::u16string_view Lookup) {
    return QColor::fromRgba(TktStyleResource::GetColor(Lookup, u""));
}

struct TRoleLookup {
    QPalette::ColorRole Role;
    const char16_t* Enabled;
    const char16_t* Disabled;
};

constexpr TRoleLookup RoleLookups[] = {
    {QPalette::Window, u"kt.window.bk2.clr", u"kt.window.bk2.clr"},
    {QPalette::WindowText, u"kt.window.text.clr", u"kt.window.disabled.text.clr"},
    {QPalette::Base, u"kt.window.bk0.clr", u"kt.window.bk2.clr"},
    {QPalette::AlternateBase, u"kt.window.bk1.clr", u"kt.window.bk2.clr"},
    {QPalette::Text, u"kt.window.text.clr", u"kt.window.disabled.text.clr"},
    {QPalette::PlaceholderText, u"kt.window.placeholder.clr", u"kt.window.disabled.text.clr"},
    {QPalette::Button, u"kt.button.bk.clr", u"kt.button.disabled.fill.clr"},
    {QPalette::ButtonText, u"kt.button.text.clr", u"kt.button.disabled.text.clr"},
    {QPalette::Highlight, u"kt.selection.clr", u"kt.button.disabled.fill.clr"},
    {QPalette::HighlightedText, u"kt.selection.text.clr", u"kt.button.disabled.text.clr"},
    {QPalette::ToolTipBase, u"kt.window.bk0.clr", u"kt.window.bk0.clr"},
    {QPalette::ToolTipText, u"kt.window.text.clr", u"kt.window.text.clr"},
    {QPalette::Link, u"kt.highlight.clr", u"kt.window.disabled.text.clr"},
    {QPalette::BrightText, u"kt.highlight.text.clr", u"kt.highlight.text.clr"},
};

} // namespace

QPalette InterfacePalette() {
    // Roles that are neither in the table nor set below, such as LinkVisited, keep the values of a
    // default palette.
    QPalette palette;
    for (const TRoleLookup& entry : RoleLookups) {
        const QColor enabled = StyleColor(entry.Enabled);
        palette.setColor(QPalette::Active, entry.Role, enabled);
        // The same colour in both groups keeps a window from changing its look when it loses
        // focus.
        palette.setColor(QPalette::Inactive, entry.Role, enabled);
        palette.setColor(QPalette::Disabled, entry.Role, StyleColor(entry.Disabled));
    }
    // Qt's styles shade bevels from these: derived from the button colour as Qt itself does.
    const QColor button = palette.color(QPalette::Active, QPalette::Button);
    // The disabled group takes its bevels from the enabled button colour too. The factors are
    // percentages of brightness: for a grey of value 100, Light becomes 150, Midlight 125, Mid
    // about 67 and Dark 50.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Light, button.lighter(150));
        palette.setColor(group, QPalette::Midlight, button.lighter(125));
        palette.setColor(group, QPalette::Mid, button.darker(150));
        palette.setColor(group, QPalette::Dark, button.darker(200));
        palette.setColor(group, QPalette::Shadow, QColor(0, 0, 0));
    }
    return palette;
}

void ApplyInterfacePalette() {
    // Without an application object, or with one that is no QApplication, the cast gives null and
    // nothing is set.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::setPalette(InterfacePalette());
}
