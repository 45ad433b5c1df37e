#include "zelmat_selector.h"

TZMSelector::TZMSelector(QWidget* parent) : TZMPicture(parent) {
    // No picture yet: the owner sets SelectorType and then SelectorPosition,
    // and the position write loads the picture.
    SetAutosize(true);
}

QString TZMSelector::PictureName(TZMSelectorType type, TZMSelectorPosition position) {
    if (type == st01 && position <= sp1)
        return QStringLiteral("sel01_%1").arg(int(position));
    if (type == st102 && position <= sp2)
        return QStringLiteral("sel102_%1").arg(int(position));
    return {};
}

TZMSelectorPosition TZMSelector::NextPosition(TZMSelectorType type, TZMSelectorPosition position,
                                              int x, int width) {
    if (type == st102) {
        if (position != sp0)
            return sp0;
        return x <= width / 2 ? sp1 : sp2;
    }
    return position == sp0 ? sp1 : sp0;
}

void TZMSelector::SetSelectorType(TZMSelectorType v) {
    if (v == m_selectorType || v > st102)
        return;
    LoadPicture(PictureName(v, sp0));
    m_selectorType = v;
}

void TZMSelector::SetSelectorPosition(TZMSelectorPosition p) {
    const QString name = PictureName(m_selectorType, p);
    if (name.isEmpty())
        return; // sp2 on a two-position selector (or a value out of range)
    m_selectorPosition = p;
    LoadPicture(name);
    DrawFrame(m_pressed);
}

void TZMSelector::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
    SetSelectorPosition(NextPosition(m_selectorType, m_selectorPosition, x, width()));
    FireMouseDown(button, shift, x, y);
    if (!Held())
        return; // the mouse was lost in the handler, and released there
    m_pressed = true;
    DrawFrame(m_pressed);
}

void TZMSelector::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
    FireMouseUp(button, shift, x, y);
    m_pressed = false;
    DrawFrame(m_pressed);
}
