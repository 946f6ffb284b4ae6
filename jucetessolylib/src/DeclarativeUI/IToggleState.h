#pragma once
// A component with an on/off state, as the image button and the widgets built on it have.
// The core's parts that follow such a state (an animation of type "on" or "off") know the
// widget only through this interface, so the core needs no widget library.
namespace Tessoly::JuceTessolyLib::DeclarativeUI {

class IToggleState {
public:
    virtual ~IToggleState() = default;
    virtual bool GetToggleState() const = 0;
};

} // namespace Tessoly::JuceTessolyLib::DeclarativeUI
