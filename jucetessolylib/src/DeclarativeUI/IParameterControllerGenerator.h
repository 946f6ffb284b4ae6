#pragma once
// The factory of parameter controllers that every parameter-bound widget is given; the editor's
// UI builder implements it.
#include <cstdint>
#include <memory>

namespace Tessoly::JuceTessolyLib {
class IParameterController;
}

namespace Tessoly::JuceTessolyLib::DeclarativeUI {

class SmartComponent;
class IViewControlled;

class IParameterControllerGenerator {
public:
    virtual ~IParameterControllerGenerator() = default;

    // A new controller for `paramId`, bound to `widget` and its `view` (either may be null).
    virtual std::unique_ptr<IParameterController> CreateParameterController(uint32_t paramId, SmartComponent* widget,
                                                                            IViewControlled* view) = 0;
    // Writes a dump of the parameters' descriptions; nothing by default.
    virtual void DumpParameterInfos(int32_t /*option*/) {}
};

} // namespace Tessoly::JuceTessolyLib::DeclarativeUI
