#pragma once
// Rotary selector switch of the operator panels, stepped by mouse clicks.
//
// st01 has two positions and toggles between sp0 and sp1. st102 has three:
// from sp0 a click on the left half of the knob (x <= width div 2) turns it
// to sp1, a click on the right half to sp2; from sp1 or sp2 any click turns
// it back to sp0.
//
// Event order: a press steps the position (new picture, flat frame) before
// OnMouseDown fires, then sets Pressed and draws the sunken frame; a release
// fires OnMouseUp first, then clears Pressed and draws the flat frame.
//
// An st01 selector has no third position: a write of sp2 to it is refused
// and changes nothing, so the position shown and the position the panel
// reads always agree.

#include "zelmat_picture.h"

#include <cstdint>

enum TZMSelectorType : std::uint8_t { st01, st102 };
enum TZMSelectorPosition : std::uint8_t { sp0, sp1, sp2 };

class TZMSelector : public TZMPicture {
    Q_OBJECT
public:
    explicit TZMSelector(QWidget* parent = nullptr);

    TZMSelectorType SelectorType() const { return m_selectorType; }
    // On a change: loads the new type's position-0 picture; the position
    // keeps its value and no frame is drawn.
    void SetSelectorType(TZMSelectorType v);

    TZMSelectorPosition SelectorPosition() const { return m_selectorPosition; }
    // Always (also for the current position): stores the position, loads its
    // picture and draws the frame.
    void SetSelectorPosition(TZMSelectorPosition p);

    bool Pressed() const { return m_pressed; }

    // "sel01_0", "sel102_2", ...; empty for a position the type lacks.
    static QString PictureName(TZMSelectorType type, TZMSelectorPosition position);
    // The position a click at x steps to from the current state.
    static TZMSelectorPosition NextPosition(TZMSelectorType type, TZMSelectorPosition position,
                                            int x, int width);

protected:
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) override;
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) override;

private:
    TZMSelectorType m_selectorType = st01;
    TZMSelectorPosition m_selectorPosition = sp0;
    bool m_pressed = false;
};
