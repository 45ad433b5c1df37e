/*
 * Builds a group box with one radio button per item, each button's id equal to its item index. The
 * selection is tracked in m_index, updated both by user clicks and by SetItemIndex.
 */
#include "radiogroup.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

namespace platform {

RadioGroup::RadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent), m_group(new QButtonGroup(this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 2, 2, 2);
    column->setSpacing(0);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], this);
        // The buttons take keyboard focus by Tab only, not by a mouse click.
        b->setFocusPolicy(Qt::TabFocus);
        m_group->addButton(b, i);
        column->addWidget(b);
        m_buttons.append(b);
    }
    // idClicked fires for user clicks only, not for setChecked, which is why SetItemIndex sets
    // m_index itself.
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) { m_index = id; });
}

QRadioButton* RadioGroup::Button(int index) const {
    return index >= 0 && index < m_buttons.size() ? m_buttons[index] : nullptr;
}

void RadioGroup::SetItemIndex(int index) {
    QRadioButton* b = Button(index);
    if (b) {
        b->setChecked(true);
        m_index = index;
        return;
    }
    // None selected: an exclusive group cannot uncheck its last button.
    m_group->setExclusive(false);
    for (QRadioButton* r : m_buttons)
        r->setChecked(false);
    m_group->setExclusive(true);
    m_index = -1;
}

void RadioGroup::SetTextColor(TColor c) {
    // Sets the caption and label roles on the group box's palette, which its buttons inherit
    // unless they set their own.
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, toQColor(c));
    pal.setColor(QPalette::ButtonText, toQColor(c));
    pal.setColor(QPalette::Text, toQColor(c));
    setPalette(pal);
}

} // namespace platform
