#pragma once
// A radio group: a captioned frame holding one column of radio buttons, of
// which at most one is selected. ItemIndex is the selected item (-1: none).

#include "colour.h"

#include <QGroupBox>
#include <QList>
#include <QStringList>

class QButtonGroup;
class QRadioButton;

namespace platform {

class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    RadioGroup(const QString& caption, const QStringList& items, QWidget* parent = nullptr);

    int ItemIndex() const { return m_index; }
    // Selects that item; any value outside the items selects none.
    void SetItemIndex(int index);
    int Count() const { return int(m_buttons.size()); }
    QRadioButton* Button(int index) const;
    // Caption and item text colour.
    void SetTextColor(TColor c);

private:
    QButtonGroup* m_group;
    QList<QRadioButton*> m_buttons;
    int m_index = -1;
};

} // namespace platform
