#include "workbook/RichTextField.h"

#include "model/RichText.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace WorkbookTest {

namespace find_field_test_detail {

using namespace Spreadsheet::RichText;
using Spreadsheet::MakeShared;
using Spreadsheet::SharedPtr;

template <class T>
SharedPtr<Item> Node(std::u16string_view text, std::initializer_list<SharedPtr<Item>> children = {})
{
    SharedPtr<Item> item = MakeShared<T>();
    item->SetText(text);
    for (const SharedPtr<Item>& child : children)
        item->Insert(child);
    return item;
}

} // namespace find_field_test_detail

using find_field_test_detail::Node;
using Spreadsheet::RichText::FindField;

TEST(RichTextFindField, AFieldItemIsItselfTheResultEvenWithAFieldChild)
{
    using namespace Spreadsheet::RichText;
    const auto item = Node<Field>(u"outer", {Node<Field>(u"inner")});
    EXPECT_EQ(FindField(item.Get()), item.Get());
}

TEST(RichTextFindField, SearchesDepthFirstInDocumentOrder)
{
    using namespace Spreadsheet::RichText;
    // The field deep in the first child comes before the shallower one in
    // the second; a gap in the children is passed over.
    const auto deep = Node<Field>(u"deep");
    const auto root = Node<P>(u"", {Node<Div>(u"plain"), Node<Bold>(u"", {Node<Font>(u"", {deep})}),
                                   Node<Field>(u"shallow")});
    root->Insert(Node<Field>(u"after a gap"), root->Count() + 2);
    EXPECT_EQ(FindField(root.Get()), deep.Get());

    // Beyond a first child without any field, the second child's field.
    const auto second = Node<Field>(u"second");
    const auto other = Node<Div>(u"", {Node<Div>(u"", {Node<Bold>(u"x")}), Node<Font>(u"", {second})});
    EXPECT_EQ(FindField(other.Get()), second.Get());

    // Past the gap when nothing comes before it.
    const auto sparse = Node<P>(u"");
    const auto late = Node<Field>(u"late");
    sparse->Insert(late, 3);
    EXPECT_EQ(FindField(sparse.Get()), late.Get());
}

TEST(RichTextFindField, NoFieldAndNoItemGiveNone)
{
    using namespace Spreadsheet::RichText;
    const auto item = Node<P>(u"", {Node<Div>(u"a", {Node<Bold>(u"b")}), Node<Font>(u"c")});
    EXPECT_EQ(FindField(item.Get()), nullptr);
    EXPECT_EQ(FindField(Node<Div>(u"leaf").Get()), nullptr);
    EXPECT_EQ(FindField(nullptr), nullptr);
}

} // namespace WorkbookTest
