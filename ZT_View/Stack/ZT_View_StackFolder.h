// ZT_View_StackFolder: a stack layer that renders its children into a
// workbench of its own (the canvas's size) and composites it into its
// target with its opacity and blend mode. The workbench is owned.
#pragma once

#include "ZT_View/Stack/ZT_View_StackElement.h"

#include <memory>

class ZT_View_StackFolder : public ZT_View_StackElement {
public:
    ZT_View_StackFolder();
    ~ZT_View_StackFolder() override;
    bool isFolder() const override { return true; }
    bool isRenamable() const override { return true; }
    bool isCollapsed() const override { return m_collapsed; }
    void setCollapsed(bool collapsed) override { m_collapsed = collapsed; }
    void moveBy(float dx, float dy) override;
    void resizeBy(float dw, float dh) override;
    // Without a target (the root) the children are rendered and kept in the
    // workbench.
    void paint(ZT_Context* target, float value) override;
    void setCanvasSize(ZT_ViewMan* viewMan, ZT_Rect canvas) override;
    ZT_Context* getWorkbench() const { return m_workbench.get(); }

private:
    std::unique_ptr<ZT_Context> m_workbench;
    bool m_collapsed = false;
};
