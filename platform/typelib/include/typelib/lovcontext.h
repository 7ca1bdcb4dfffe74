// The host's side of a list-of-values context (the cascading choices a host passes to
// GetValues): the classes of the context and of its nodes, served by the report-model
// server, and the interface through which a host fills a context.
#pragma once

#include "typelib/ovlovlib.h"

OVLOV_INTERFACE_ID(ILOVContextBuilder, 0xAAEFA10C, 0x9351, 0x4F9B, 0x94, 0xDB, 0x33, 0x5D, 0x3F,
                   0xC9, 0xDE, 0x4C);

inline constexpr CLSID CLSID_LOVContext{
    0x388A4211, 0x6AD2, 0x4E3B, {0xBE, 0x23, 0x23, 0xAA, 0xF9, 0xB8, 0x2A, 0xF4}};
inline constexpr CLSID CLSID_LOVNode{
    0xDED008B3, 0x15B8, 0x4914, {0xA1, 0x5C, 0x85, 0xBE, 0x6C, 0xA9, 0x9D, 0x16}};

// Offered by the context class beside ILOVContext.
struct ILOVContextBuilder : public IUnknown {
    // Appends a node: the nodes are the chosen levels from the top, in order.
    virtual HRESULT AddNode(ILOVNode* node) = 0;

protected:
    ~ILOVContextBuilder() = default;
};
