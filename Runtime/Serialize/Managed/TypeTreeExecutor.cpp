/*
 * Turns the serialization commands of a managed class into type-tree nodes, with one callback per
 * kind of field. The setup function at the end puts these callbacks into an executor; the command
 * runner then calls them with a field description and a target whose transfer is the tree builder.
 * Builtin values are driven by a table of shapes, while strings, curves, gradients, references,
 * nested objects and styles have their own paths. Nodes nest through paired enter and leave calls
 * on the shared builder, so the order of these calls is the order of the tree. Align marks the
 * node closed last, which makes its position among the leave calls part of the format.
 */
#include <utility>

#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Serialize/Managed/GUIStyleSerialization.h"
#include "Runtime/Serialize/Managed/ManagedCommandRunner.h"
#include "Runtime/Serialize/Managed/ManagedExecutors.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Utilities/StringFormat.h"

// Type-tree build: the nodes that describe each field, in command order.
// Names, type names, sizes, versions and meta flags are a file format: the
// type-converting reader matches stored data against them.

namespace
{
// The target must carry a TypeTreeBuilder as its transfer; the cast relies on this executor being
// run only with such targets.
TypeTreeBuilder& TreeBuilderOf(const CommandTarget& target)
{
    return GetTargetTransfer<TypeTreeBuilder>(target);
}

constexpr uint32_t kFlowMapping = kTransferUsingFlowMappingStyle;

// A child entry holds name, type name, byte size, flags and an optional nested shape. With a null
// shape the child is a leaf of the given size.
constexpr TreeChild kXYZFloat[] = {{"x", "float", 4, 0, nullptr}, {"y", "float", 4, 0, nullptr}, {"z", "float", 4, 0, nullptr}};
constexpr TreeChild kXYZWFloat[] = {{"x", "float", 4, 0, nullptr}, {"y", "float", 4, 0, nullptr}, {"z", "float", 4, 0, nullptr},
                                    {"w", "float", 4, 0, nullptr}};
constexpr TreeChild kXYInt[] = {{"x", "int", 4, 0, nullptr}, {"y", "int", 4, 0, nullptr}};
constexpr TreeChild kXYZInt[] = {{"x", "int", 4, 0, nullptr}, {"y", "int", 4, 0, nullptr}, {"z", "int", 4, 0, nullptr}};
constexpr TreeChild kXYFloat[] = {{"x", "float", 4, 0, nullptr}, {"y", "float", 4, 0, nullptr}};
constexpr TreeChild kRGBAFloat[] = {{"r", "float", 4, 0, nullptr}, {"g", "float", 4, 0, nullptr}, {"b", "float", 4, 0, nullptr},
                                    {"a", "float", 4, 0, nullptr}};
constexpr TreeChild kRectFloat[] = {{"x", "float", 4, 0, nullptr}, {"y", "float", 4, 0, nullptr}, {"width", "float", 4, 0, nullptr},
                                    {"height", "float", 4, 0, nullptr}};
constexpr TreeChild kRectInt[] = {{"x", "int", 4, 0, nullptr}, {"y", "int", 4, 0, nullptr}, {"width", "int", 4, 0, nullptr},
                                  {"height", "int", 4, 0, nullptr}};
constexpr TreeChild kColor32Children[] = {{"rgba", "unsigned int", 4, kHideInEditor, nullptr}};
constexpr TreeChild kBitFieldChildren[] = {{"m_Bits", "unsigned int", 4, 0x400001, nullptr}};
constexpr TreeChild kPropertyNameChildren[] = {{"id", "int", 4, 0, nullptr}};
constexpr TreeChild kRectOffsetChildren[] = {{"m_Left", "int", 4, 0, nullptr}, {"m_Right", "int", 4, 0, nullptr},
                                             {"m_Top", "int", 4, 0, nullptr}, {"m_Bottom", "int", 4, 0, nullptr}};
constexpr TreeChild kMatrixChildren[] = {
    {"e00", "float", 4, 0, nullptr}, {"e01", "float", 4, 0, nullptr}, {"e02", "float", 4, 0, nullptr}, {"e03", "float", 4, 0, nullptr},
    {"e10", "float", 4, 0, nullptr}, {"e11", "float", 4, 0, nullptr}, {"e12", "float", 4, 0, nullptr}, {"e13", "float", 4, 0, nullptr},
    {"e20", "float", 4, 0, nullptr}, {"e21", "float", 4, 0, nullptr}, {"e22", "float", 4, 0, nullptr}, {"e23", "float", 4, 0, nullptr},
    {"e30", "float", 4, 0, nullptr}, {"e31", "float", 4, 0, nullptr}, {"e32", "float", 4, 0, nullptr}, {"e33", "float", 4, 0, nullptr}};

// Expands to two initializers, the array and its element count. It needs a real array, since
// sizeof on a pointer would give a wrong count.
#define VELTO_TREE_CHILDREN(array) array, static_cast<int>(sizeof(array) / sizeof(array[0]))

// A shape lists type name, leaf size, version, extra flags, align after a scalar, align the last
// child, then the children and their count. A leaf size of 0 means that the size comes from the
// children, here 3 * 4 = 12 bytes.
constexpr TreeShape kVector3Shape = {"Vector3f", 0, 0, kFlowMapping, false, false, VELTO_TREE_CHILDREN(kXYZFloat)};
constexpr TreeShape kInt3Shape = {"int3_storage", 0, 0, kFlowMapping, false, false, VELTO_TREE_CHILDREN(kXYZInt)};
// Type name and size stay empty here because the nested shape supplies them.
constexpr TreeChild kBoundsChildren[] = {{"m_Center", nullptr, 0, 0, &kVector3Shape}, {"m_Extent", nullptr, 0, 0, &kVector3Shape}};
constexpr TreeChild kBoundsIntChildren[] = {{"m_Position", nullptr, 0, 0, &kInt3Shape}, {"m_Size", nullptr, 0, 0, &kInt3Shape}};

constexpr TreeShape kLeafInt = {"int", 4, 0, 0, false, false, nullptr, 0};
// A bool is stored as one byte, and the first true asks for alignment after a scalar field. Array
// elements do not use that setting.
constexpr TreeShape kLeafBool = {"UInt8", 1, 0, 0, true, false, nullptr, 0};
constexpr TreeShape kLeafFloat = {"float", 4, 0, 0, false, false, nullptr, 0};

// The shape of each row, in row order; the string row is built by hand.
const TreeShape kRowShapes[kBuiltinTypeRowCount] = {
    kLeafInt,
    kLeafBool,
    kLeafFloat,
    {"string", 0, 0, 0, false, false, nullptr, 0},
    kVector3Shape,
    kInt3Shape,
    {"Vector2f", 0, 0, kFlowMapping, false, false, VELTO_TREE_CHILDREN(kXYFloat)},
    {"int2_storage", 0, 0, kFlowMapping, false, false, VELTO_TREE_CHILDREN(kXYInt)},
    {"Quaternionf", 0, 0, kFlowMapping, false, false, VELTO_TREE_CHILDREN(kXYZWFloat)},
    {"ColorRGBA", 0, 0, kFlowMapping, false, false, VELTO_TREE_CHILDREN(kRGBAFloat)},
    {"AABB", 0, 0, 0, false, false, VELTO_TREE_CHILDREN(kBoundsChildren)},
    {"BoundsInt", 0, 0, 0, false, false, VELTO_TREE_CHILDREN(kBoundsIntChildren)},
    {"UInt8", 1, 0, 0, true, false, nullptr, 0},
    {"SInt16", 2, 0, 0, true, false, nullptr, 0},
    {"SInt64", 8, 0, 0, false, false, nullptr, 0},
    {"UInt16", 2, 0, 0, true, false, nullptr, 0},
    {"Vector4f", 0, 0, kFlowMapping, false, false, VELTO_TREE_CHILDREN(kXYZWFloat)},
    {"Rectf", 0, 2, 0, false, false, VELTO_TREE_CHILDREN(kRectFloat)},
    {"RectInt", 0, 0, 0, false, false, VELTO_TREE_CHILDREN(kRectInt)},
    {"Matrix4x4f", 0, 0, 0, false, false, VELTO_TREE_CHILDREN(kMatrixChildren)},
    {"ColorRGBA", 0, 2, 0, false, false, VELTO_TREE_CHILDREN(kColor32Children)},
    {"BitField", 0, 2, 0, false, false, VELTO_TREE_CHILDREN(kBitFieldChildren)},
    {"string", 0, 0, 0, false, true, VELTO_TREE_CHILDREN(kPropertyNameChildren)},
    {"AnimationCurve", 0, 0, 0, false, false, nullptr, 0},
    {"Gradient", 0, 0, 0, false, false, nullptr, 0},
    {"RectOffset", 0, 0, 0, false, false, VELTO_TREE_CHILDREN(kRectOffsetChildren)},
    {"SInt8", 1, 0, 0, true, false, nullptr, 0},
    {"UInt16", 2, 0, 0, true, false, nullptr, 0},
    {"unsigned int", 4, 0, 0, false, false, nullptr, 0},
    {"UInt64", 8, 0, 0, false, false, nullptr, 0},
    {"double", 8, 0, 0, false, false, nullptr, 0},
};

#undef VELTO_TREE_CHILDREN
} // namespace

// The row must be below kBuiltinTypeRowCount, which is itself used as a marker for shapes outside
// the table. The string, curve and gradient entries have no children, so a caller cannot learn
// their full layout from the returned shape.
const TreeShape& GetBuiltinRowShape(BuiltinTypeRow row)
{
    return kRowShapes[row];
}

namespace
{

// Emits a string as an array of one-byte chars inside the named node. The hidden flag is given
// only to the array; the tests expect its size and data children to carry it too.
void AddStringNode(TypeTreeBuilder& builder, const char* name, const void* address, FieldMetaFlags metaFlags)
{
    builder.EnterField(name, "string", address, metaFlags);
    builder.EnterArray("Array", "Array", nullptr, kHideInEditor);
    builder.EnterField("data", "char", nullptr, kNoFieldMetaFlags);
    builder.SetCurrentByteSize(1);
    builder.LeaveField();
    builder.LeaveArray();
    // Called after the array is closed and before the string is, so that the Array node gets the
    // alignment flag.
    builder.Align();
    builder.LeaveField();
}

void AddShapeNode(TypeTreeBuilder& builder, BuiltinTypeRow row, const TreeShape& shape, const char* name, const void* address,
                  FieldMetaFlags metaFlags);

// Adds the children in table order and moves the cursor by each child's size, so every child gets
// its own address. A null address stays null throughout, as for array elements, which have no
// single location.
void AddChildren(TypeTreeBuilder& builder, const TreeShape& shape, const void* address)
{
    const uint8_t* cursor = static_cast<const uint8_t*>(address);
    for (int i = 0; i < shape.childCount; ++i)
    {
        const TreeChild& child = shape.children[i];
        if (child.shape != nullptr)
        {
            // The row count matches none of the special rows, so the nested shape is handled as a
            // plain one.
            AddShapeNode(builder, kBuiltinTypeRowCount, *child.shape, child.name, cursor, child.metaFlags);
            // This step assumes that the nested shape consists of four-byte leaves. For an AABB,
            // m_Center starts at the address and m_Extent 3 * 4 = 12 bytes later.
            cursor = cursor ? cursor + child.shape->childCount * 4 : nullptr;
            continue;
        }
        builder.EnterField(child.name, child.typeName, cursor, child.metaFlags);
        builder.SetCurrentByteSize(child.size);
        builder.LeaveField();
        cursor = cursor ? cursor + child.size : nullptr;
    }
}

// One value's node of a row's shape (row kBuiltinTypeRowCount: a plain
// shape). Curves and gradients take their children from their own transfers.
void AddShapeNode(TypeTreeBuilder& builder, BuiltinTypeRow row, const TreeShape& shape, const char* name, const void* address,
                  FieldMetaFlags metaFlags)
{
    if (row == kRowString)
    {
        AddStringNode(builder, name, address, metaFlags);
        return;
    }
    if (row == kRowAnimationCurve)
    {
        // A default curve is enough, because only the node layout is wanted. Its children and
        // version come from its transfer, so the table entry's version of 0 has no effect.
        AnimationCurve curve;
        builder.TransferWithTypeString(curve, name, "AnimationCurve", metaFlags);
        return;
    }
    if (row == kRowGradient)
    {
        Gradient gradient;
        builder.TransferWithTypeString(gradient, name, "Gradient", metaFlags);
        return;
    }
    builder.EnterField(name, shape.typeName, address, metaFlags | shape.extraMetaFlags);
    // Zero leaves the builder's own version in place, which the tests see as 1; only shapes such
    // as Rectf set 2.
    if (shape.version != 0)
        builder.SetVersion(shape.version);
    if (shape.leafSize != 0)
        builder.SetCurrentByteSize(shape.leafSize);
    else
        AddChildren(builder, shape, address);
    // Must run before the node is left, so that the last child is flagged. For a property name
    // this is id, while the outer string node stays unflagged.
    if (shape.alignLastChild)
        builder.Align();
    builder.LeaveField();
}

// Handles a single builtin field. The row is a template argument, so each row has its own function
// address to store in the executor.
template <BuiltinTypeRow Row> void TypeTreeScalar(const FieldDescription& description, CommandTarget& target)
{
    TypeTreeBuilder& builder = TreeBuilderOf(target);
    const TreeShape& shape = kRowShapes[Row];
    AddShapeNode(builder, Row, shape, description.fieldName, ManagedFieldAddress(target, description), description.metaFlags);
    // The field's node is already closed here, so the flag goes on the field itself. This applies
    // to the one- and two-byte rows.
    if (shape.alignAfterScalar)
        builder.Align();
}

// "vector" > "Array" > "size", "data" of the element row.
void AddArrayNodes(TypeTreeBuilder& builder, const FieldDescription& description, const void* address, BuiltinTypeRow row,
                   const TreeShape& shape, const char* referenceTypeName)
{
    builder.EnterField(description.fieldName, "vector", address, description.metaFlags);
    builder.EnterArray("Array", "Array", nullptr, kNoFieldMetaFlags);
    // Reference elements are written out here because their type name depends on the class and
    // cannot come from the shape table. They take 4 + 8 = 12 bytes.
    if (referenceTypeName != nullptr)
    {
        builder.EnterField("data", referenceTypeName, nullptr, kNoFieldMetaFlags);
        builder.EnterField("m_FileID", "int", nullptr, kPPtrMemberFlags);
        builder.SetCurrentByteSize(4);
        builder.LeaveField();
        builder.EnterField("m_PathID", "SInt64", nullptr, kPPtrMemberFlags);
        builder.SetCurrentByteSize(8);
        builder.LeaveField();
        builder.LeaveField();
    }
    else
        AddShapeNode(builder, row, shape, "data", nullptr, kNoFieldMetaFlags);
    builder.LeaveArray();
    // Flags the Array node. Reference arrays skip this, and their Array node is expected without
    // the flag.
    if (referenceTypeName == nullptr)
        builder.Align();
    builder.LeaveField();
    // Arrays of one- and two-byte elements also get the flag on the outer vector node, so both
    // levels carry it. Reference arrays pass a four-byte shape and therefore never reach this.
    if (shape.leafSize == 1 || shape.leafSize == 2)
        builder.Align();
}

template <BuiltinTypeRow Row> void TypeTreeArray(const FieldDescription& description, CommandTarget& target)
{
    AddArrayNodes(TreeBuilderOf(target), description, ManagedFieldAddress(target, description), Row, kRowShapes[Row], nullptr);
}

// A fixed buffer is described exactly like an array of the same row; what sets it apart in the
// tree comes from the field's own flags.
template <BuiltinTypeRow Row> void TypeTreeFixedBuffer(const FieldDescription& description, CommandTarget& target)
{
    AddArrayNodes(TreeBuilderOf(target), description, ManagedFieldAddress(target, description), Row, kRowShapes[Row], nullptr);
}

// Gives for example PPtr<$TestAsset>, or PPtr<$Object> when there is no class. Callers keep the
// returned string in a local while the builder uses its characters.
core::string ReferenceTypeName(ScriptingClass klass)
{
    return Format("PPtr<$%s>", klass ? GetScriptingClassName(klass) : "Object");
}

void TypeTreeReference(const FieldDescription& description, CommandTarget& target)
{
    TypeTreeBuilder& builder = TreeBuilderOf(target);
    const core::string typeName = ReferenceTypeName(description.fieldClass);
    builder.EnterField(description.fieldName, typeName.c_str(), ManagedFieldAddress(target, description), description.metaFlags);
    builder.EnterField("m_FileID", "int", nullptr, kPPtrMemberFlags);
    builder.SetCurrentByteSize(4);
    builder.LeaveField();
    builder.EnterField("m_PathID", "SInt64", nullptr, kPPtrMemberFlags);
    builder.SetCurrentByteSize(8);
    builder.LeaveField();
    builder.LeaveField();
}

// The type name comes from valueClass, the element's class, where the single reference uses
// fieldClass. The row and the int shape only fill parameters that the reference path does not use
// for its element nodes.
void TypeTreeReferenceArray(const FieldDescription& description, CommandTarget& target)
{
    const core::string typeName = ReferenceTypeName(description.valueClass);
    AddArrayNodes(TreeBuilderOf(target), description, ManagedFieldAddress(target, description), kBuiltinTypeRowCount, kLeafInt,
                  typeName.c_str());
}

void TypeTreeNestedObject(const FieldDescription& description, CommandTarget& target)
{
    TypeTreeBuilder& builder = TreeBuilderOf(target);
    CommandWalker nested = TakeNestedCommands(description, target);
    // Must outlive the sub-list run below, since the nested target may refer to the object held
    // here.
    ScriptingObjectRef keepAlive;
    CommandTarget nestedTarget = NestedObjectTarget(description, target, keepAlive);
    builder.EnterField(description.fieldName, description.typeName, ManagedFieldAddress(target, description), description.metaFlags);
    // Runs while the field's node is open, so the nodes of the nested commands become its
    // children.
    RunCommandSubList(nested, target.transfer, nestedTarget);
    builder.LeaveField();
}

// Describes one element, whatever the array holds, so an empty or null array yields the same nodes
// as a filled one. Unlike builtin arrays, the outer node is named after the element class instead
// of vector, and no alignment is requested.
void TypeTreeNestedArray(const FieldDescription& description, CommandTarget& target)
{
    TypeTreeBuilder& builder = TreeBuilderOf(target);
    CommandWalker nested = TakeNestedCommands(description, target);
    const char* elementName = description.elementClassName ? description.elementClassName : "Generic Mono";
    builder.EnterField(description.fieldName, elementName, ManagedFieldAddress(target, description), description.metaFlags);
    builder.EnterArray("Array", "Array", nullptr, kNoFieldMetaFlags);
    builder.EnterField("data", elementName, nullptr, kNoFieldMetaFlags);
    // The element's nodes come from a value of the element class: a new boxed
    // value for a struct, no instance for a class.
    CommandTarget element = target;
    // The element target is a copy, so these changes do not reach the caller's target. The array
    // slot is cleared because the element is not taken from a real array position.
    element.klass = description.valueClass;
    element.arraySlot = ManagedArraySlot();
    ScriptingObjectRef box;
    if (IsScriptingClassValueType(description.valueClass))
    {
        // The box owns the value that base points to and has to stay in scope until the nested
        // commands have run.
        box = NewScriptingObject(description.valueClass);
        element.isObject = 0;
        element.base = box.Get();
        element.embeddingOffset = 16;
    }
    else
    {
        element.isObject = 1;
        // Without an instance the nested nodes are built from the class description alone.
        element.base = nullptr;
        element.embeddingOffset = -1;
    }
    RunCommandSubList(nested, target.transfer, element);
    builder.LeaveField();
    builder.LeaveArray();
    builder.LeaveField();
}

// Styles: the record's node from the GUI module's transfer.
void TypeTreeGUIStyle(const FieldDescription& description, CommandTarget& target)
{
    GetGUIStyleSerializationServices().typeTree(TreeBuilderOf(target), description.fieldName, description.metaFlags);
}

// Uses the same vector, Array and data nesting as builtin arrays, with the element's nodes
// supplied by the style service. The Array node is aligned.
void TypeTreeGUIStyleArray(const FieldDescription& description, CommandTarget& target)
{
    TypeTreeBuilder& builder = TreeBuilderOf(target);
    builder.EnterField(description.fieldName, "vector", ManagedFieldAddress(target, description), description.metaFlags);
    builder.EnterArray("Array", "Array", nullptr, kNoFieldMetaFlags);
    GetGUIStyleSerializationServices().typeTree(builder, "data", kNoFieldMetaFlags);
    builder.LeaveArray();
    builder.Align();
    builder.LeaveField();
}

// Callback commands carry no stored data, so they add no node.
void TypeTreeCallback(const FieldDescription&, CommandTarget&)
{
}

template <BuiltinTypeRow Row> BuiltinRowCallbacks TreeRow()
{
    return {&TypeTreeScalar<Row>, &TypeTreeArray<Row>, &TypeTreeFixedBuffer<Row>};
}

// Expands to one assignment per row index at compile time. A new row is picked up here without an
// edit, but needs its shape at the same position in the table: a missing last entry would compile
// and leave a zeroed shape with a null type name.
template <int... Rows> void FillTreeRows(BuiltinRowCallbacks (&rows)[kBuiltinTypeRowCount], std::integer_sequence<int, Rows...>)
{
    ((rows[Rows] = TreeRow<static_cast<BuiltinTypeRow>(Rows)>()), ...);
}
} // namespace

void SetupTypeTreeExecutor(SerializationExecutor& executor)
{
    BuiltinRowCallbacks rows[kBuiltinTypeRowCount];
    FillTreeRows(rows, std::make_integer_sequence<int, kBuiltinTypeRowCount>());
    // Resets the executor first, so that no callback from earlier use remains. It has to come
    // before the fills below, which would otherwise be wiped.
    executor = SerializationExecutor();
    FillBuiltinTypeEntries(executor, rows);
    AppendGUIStyleTypeEntry(executor, &TypeTreeGUIStyle, &TypeTreeGUIStyleArray);
    executor.callbackCommand = &TypeTreeCallback;
    executor.arrayField = &RunArrayFieldNoStore;
    executor.nestedObject.scalar = &TypeTreeNestedObject;
    executor.nestedObject.array = &TypeTreeNestedArray;
    // The core classes may not be available yet. The reference entry then has a null class, but
    // its callbacks are still installed.
    const CoreScriptingClasses* core = GetCoreScriptingClassesIfPresent();
    executor.objectReference.klass = core ? core->object : nullptr;
    executor.objectReference.scalar = &TypeTreeReference;
    executor.objectReference.array = &TypeTreeReferenceArray;
    executor.objectReference.holdsReferences = 1;
}
