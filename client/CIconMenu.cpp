/*
 * Builds, changes, searches and shows menu levels, keeping the QMenu's actions and the records in
 * m_items in step so that one position serves both. Items enter through add_item, whether from a
 * template or from AppendItem and InsertItem, and leave through remove_at. attach writes the
 * record's address, command and flags onto the action, and later lookups read them there.
 * find_item and find_command return a level and a position, and the change is then made on that
 * level. A popup's command is its submenu's handle, so the submenu must exist before its item
 * does. Records have to outlive the actions that point at them.
 */
#include "client/CIconMenu.h"

#include "client/IconMenuStyle.h"
#include "client/MenuResources.h"
#include "client/ResourceBitmap.h"
#include "client/SystemColors.h"
#include "net/NkbLog.h"
#include "platform/qt/GbkQt.h"

#include <QAction>
#include <QActionEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <algorithm>

namespace client {

namespace {

// Deeper nesting than any menu of ours is a broken template.
constexpr std::size_t kMaxMenuDepth = 16;
// Tab padding stops here even if a space should measure nothing.
constexpr int kMaxPadding = 256;

// Interface texts pass through here on their way into a record; template texts are UTF-16 already
// and do not.
std::u16string wide(std::string_view gbk_text)
{
    return gbk::to_qstring(gbk_text).toStdU16String();
}

// Reads a menu template: 16-bit little-endian words, bounded by the bytes given.
class TemplateReader
{
public:
    // The bytes are only viewed, so they must stay alive while the reader is used. m_at never
    // exceeds their size, which keeps the subtraction in word() from wrapping.
    explicit TemplateReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    // The end itself is a valid position; the next read there fails. A refused seek leaves the
    // position alone.
    bool seek(std::size_t at)
    {
        if (at > m_bytes.size())
            return false;
        m_at = at;
        return true;
    }
    // The low byte comes first: 34 12 (hex) gives 0x1234. With fewer than two bytes left, neither
    // `out` nor the position changes, so a repeated read fails again.
    bool word(std::uint16_t& out)
    {
        if (m_bytes.size() - m_at < 2)
            return false;
        out = static_cast<std::uint16_t>(m_bytes[m_at] | m_bytes[m_at + 1] << 8);
        m_at += 2;
        return true;
    }
    // Reads units up to a zero word, which is consumed but not stored; a zero at once gives an
    // empty text. False means that the bytes ended before the zero, and `out` then holds a partial
    // text.
    bool text(std::u16string& out)
    {
        out.clear();
        for (std::uint16_t unit = 0;;) {
            if (!word(unit))
                return false;
            if (unit == 0)
                return true;
            out.push_back(static_cast<char16_t>(unit));
        }
    }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_at { 0 };
};

// Standard greys of a 16-colour bitmap become the desktop's button colours.
void map_system_greys(QImage& bitmap)
{
    struct Grey
    {
        QRgb from;
        SysColor to;
    };
    constexpr Grey kGreys[] = {
        { 0xFF000000u, SysColor::BtnText },
        { 0xFF808080u, SysColor::BtnShadow },
        { 0xFFC0C0C0u, SysColor::BtnFace },
        { 0xFFFFFFFFu, SysColor::BtnHighlight },
    };
    QList<QRgb> table = bitmap.colorTable();
    for (QRgb& entry : table)
        for (const Grey& grey : kGreys)
            if ((entry | 0xFF000000u) == grey.from) {
                // Stopping at the first match matters: the entry now holds a desktop colour, which
                // could equal a later grey in the table and be mapped a second time.
                entry = to_qcolor(sys_color(grey.to)).rgb();
                break;
            }
    bitmap.setColorTable(table);
}

} // namespace

CIconMenu::CIconMenu() : m_style(std::make_unique<IconMenuStyle>(*this)) {}

// Defined here because unique_ptr needs the complete style and widget classes to delete them, and
// the header only declares them.
CIconMenu::~CIconMenu()
{
    // During destruction this virtual call resolves to this class's version, not to an override.
    DestroyMenu();
}

QMenu* CIconMenu::menu() const
{
    return m_menu.get();
}

// The widget's address, 0 without a menu. It serves as the command of the popup item in the parent
// level, so it identifies a submenu only while that submenu's menu lives.
std::uintptr_t CIconMenu::handle() const
{
    return reinterpret_cast<std::uintptr_t>(m_menu.get());
}

// Called only while the level has no menu; replacing one would delete its actions but leave their
// records in m_items. QWidget::setStyle takes no ownership, so m_style must hold the style.
void CIconMenu::create_menu()
{
    m_menu = std::make_unique<IconMenuWidget>();
    m_menu->setStyle(m_style.get());
}

bool CIconMenu::LoadMenu(std::uint32_t resource_id)
{
    std::optional<std::span<const std::uint8_t>> bytes = menu_resource(resource_id);
    if (!bytes) {
        net::Nkb_Log("menu: no menu resource %u", resource_id);
        // The previous menu goes even when the resource is missing, so a failed load never leaves
        // the old tree showing.
        DestroyMenu();
        return false;
    }
    return LoadMenu(*bytes);
}

// Reads the items in one pass without recursion: the stack holds the levels still open, the
// innermost last. Any failure after the header destroys whatever has been built so far.
bool CIconMenu::LoadMenu(std::span<const std::uint8_t> template_bytes)
{
    DestroyMenu();
    TemplateReader reader(template_bytes);
    std::uint16_t version = 0;
    std::uint16_t offset = 0;
    // The offset counts from the end of the two header words: 0 puts the first item at byte 4, 4
    // puts it at byte 8.
    if (!reader.word(version) || !reader.word(offset) || !reader.seek(4 + std::size_t { offset })) {
        net::Nkb_Log("menu: template header refused");
        return false;
    }
    create_menu();
    // `ended` records that the level's last item has been read. The level may stay on the stack
    // after that, while the popup that is its last item is being filled.
    struct Level
    {
        CIconMenu* menu;
        bool ended;
    };
    std::vector<Level> stack { { this, false } };
    while (!stack.empty()) {
        std::uint16_t flags = 0;
        std::uint16_t command = 0;
        std::u16string text;
        // A failed read leaves flags at 0 and the position unmoved, so the item counts as no popup
        // and the command read below fails too. One check thus covers both. A popup has no command
        // word in the template.
        const bool popup = reader.word(flags) && (flags & mf::kPopup);
        if ((!popup && !reader.word(command)) || !reader.text(text)) {
            net::Nkb_Log("menu: template ends inside an item");
            DestroyMenu();
            return false;
        }
        // The end mark only steers this loop and is kept out of the records.
        const std::uint32_t item_flags = flags & ~mf::kEnd;
        if (popup) {
            // Marked before descending, since this item is not seen again. If the popup's own last
            // item then ends, the loop below closes both levels at once, taking a stack of two to
            // none.
            if (flags & mf::kEnd)
                stack.back().ended = true;
            // The top level counts too: with 16 levels open, a popup in the innermost is refused.
            if (stack.size() >= kMaxMenuDepth) {
                net::Nkb_Log("menu: template nested too deeply");
                DestroyMenu();
                return false;
            }
            auto submenu = std::make_unique<CIconMenu>();
            // The menu must exist before append_popup reads its handle: a handle of 0 would make
            // add_item turn the popup into a separator.
            submenu->create_menu();
            // Stays valid after the move, because the parent's m_submenus holds the object by
            // pointer and a growing vector does not relocate it.
            CIconMenu* level = submenu.get();
            stack.back().menu->append_popup(item_flags, std::move(submenu), std::move(text));
            stack.push_back({ level, false });
            continue;
        }
        stack.back().menu->add_item(-1, item_flags, command, std::move(text), -1);
        if (flags & mf::kEnd)
            stack.back().ended = true;
        // Closes each finished level from the inside out. Columns are aligned only now, because
        // the widest text is known once all of the level's items are there.
        while (!stack.empty() && stack.back().ended) {
            stack.back().menu->align_tab_columns();
            stack.pop_back();
        }
    }
    // The top level is drawn as plain text; only the levels below are drawn by the painters.
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        IconMenuItem& record = *m_items[i];
        // Drops the owner-draw flag that add_item set, along with the other bits, and keeps only
        // whether the item is a popup. Attaching again brings the action in line, with the padded
        // text.
        record.flags = (record.flags & mf::kPopup) ? (mf::kByPosition | mf::kPopup) : mf::kByPosition;
        attach(action_at(static_cast<int>(i)), &record, record.flags, record.command_id);
    }
    return true;
}

// Submenus go first, last to first, each taking its own menu action out of this menu. The menu
// then deletes the plain actions, and only after that are the records freed, since the actions
// hold bare pointers to them.
bool CIconMenu::DestroyMenu()
{
    for (auto it = m_submenus.rbegin(); it != m_submenus.rend(); ++it)
        it->reset();
    m_submenus.clear();
    const bool had_menu = m_menu != nullptr;
    m_menu.reset();
    m_items.clear();
    return had_menu;
}

// Pads the text before each tab with spaces so that what follows the tab starts at about the same
// x. If the parts measure 40 and 60 and a space 4, the target is 64: the first gets six spaces,
// the second one. Texts without a tab are not padded but count towards the width. Only the records
// change.
void CIconMenu::align_tab_columns()
{
    const QFontMetrics metrics(menu_font());
    int widest = 0;
    for (const auto& record : m_items) {
        const std::u16string& text = record->text;
        const std::u16string left = text.substr(0, text.find(u'\t'));
        widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdU16String(left + u" ")));
    }
    for (const auto& record : m_items) {
        const std::size_t tab = record->text.find(u'\t');
        if (tab == std::u16string::npos)
            continue;
        std::u16string left = record->text.substr(0, tab);
        for (int added = 0;
             added < kMaxPadding && metrics.horizontalAdvance(QString::fromStdU16String(left)) < widest;
             ++added)
            left.push_back(u' ');
        record->text = left + record->text.substr(tab);
    }
}

// Creates the menu on first use, so an empty object can be filled without a template.
bool CIconMenu::AppendItem(std::uint32_t flags, std::uint32_t command, std::string_view text, int icon)
{
    if (flags & mf::kPopup) {
        net::Nkb_Log("menu: a popup is added only from a template");
        return false;
    }
    if (!m_menu)
        create_menu();
    return add_item(-1, flags, command, wide(text), icon);
}

bool CIconMenu::InsertItem(std::uint32_t position, std::uint32_t flags, std::uint32_t command,
                           std::string_view text, int icon)
{
    if (flags & mf::kPopup) {
        net::Nkb_Log("menu: a popup is added only from a template");
        return false;
    }
    // Here `position` is a command. The level that holds it may lie deeper in the tree, so the
    // call is repeated there with the position found; an unknown command inserts nothing.
    if (!(flags & mf::kByPosition)) {
        Place place = find_command(position);
        if (!place.level)
            return false;
        return place.level->InsertItem(static_cast<std::uint32_t>(place.position), flags | mf::kByPosition,
                                       command, text, icon);
    }
    if (!m_menu)
        create_menu();
    const int count = static_cast<int>(m_items.size());
    // Positions past the end append: with 3 items, 3, 7 and kAfterLast all give 3.
    const int at = position == kAfterLast || position > static_cast<std::uint32_t>(count)
                       ? count
                       : static_cast<int>(position);
    return add_item(at, flags, command, wide(text), icon);
}

// Every new item passes through here. A negative position or one past the end appends. The record
// and the action go in at the same index, which all access by position relies on.
bool CIconMenu::add_item(int position, std::uint32_t flags, std::uintptr_t command, std::u16string text,
                         int icon)
{
    const bool by_position = (flags & mf::kByPosition) != 0;
    // A separator's flags are built afresh, so grayed or checked bits passed with command 0 are
    // lost.
    if (command == 0)
        flags = mf::kSeparator | mf::kOwnerDraw | (by_position ? mf::kByPosition : 0);
    else
        flags |= mf::kOwnerDraw;
    auto record = std::make_unique<IconMenuItem>();
    record->text = std::move(text);
    record->icon_resource = icon;
    if (icon >= 0) {
        record->image_index = 0;
        // A missing bitmap does not stop the item: it is added without an icon, and the
        // half-filled image fields are reset.
        if (!load_icon(*record, icon)) {
            net::Nkb_Log("menu: icon bitmap %d not loaded", icon);
            record->images.clear();
            record->image_index = -1;
            record->icon_resource = -1;
        }
    }
    record->flags = flags;
    record->command_id = command;

    const int count = static_cast<int>(m_items.size());
    const int at = position < 0 || position > count ? count : position;
    // Null at the end of the list, which QWidget::insertAction takes as an append.
    QAction* before = action_at(at);
    QAction* action = nullptr;
    // A popup uses the action that its submenu's QMenu owns, so none is created here. An unknown
    // handle returns before either list has changed.
    if (flags & mf::kPopup) {
        CIconMenu* submenu = nullptr;
        for (const auto& candidate : m_submenus)
            if (candidate->handle() == command)
                submenu = candidate.get();
        if (!submenu)
            return false;
        action = submenu->menu()->menuAction();
    } else {
        action = new QAction(m_menu.get());
        action->setSeparator((flags & mf::kSeparator) != 0);
    }
    m_menu->insertAction(before, action);
    // Taken before the move empties `record`. The address stays good when the vector shifts its
    // elements, so the action can keep it.
    IconMenuItem* kept = record.get();
    m_items.insert(m_items.begin() + at, std::move(record));
    attach(action, kept, flags, command);
    return true;
}

// The handle is read before the move leaves `submenu` null, and the submenu is stored first
// because add_item looks for it in m_submenus.
bool CIconMenu::append_popup(std::uint32_t flags, std::unique_ptr<CIconMenu> submenu, std::u16string text)
{
    const std::uintptr_t handle = submenu->handle();
    m_submenus.push_back(std::move(submenu));
    return add_item(-1, flags | mf::kPopup, handle, std::move(text), -1);
}

// Cuts the bitmap into cells of the icon size, left to right, and makes the mask colour
// transparent. False when the bitmap is missing or narrower than one cell.
bool CIconMenu::load_icon(IconMenuItem& record, int icon) const
{
    QImage bitmap = LoadResourceBitmap(icon);
    if (bitmap.isNull())
        return false;
    // Has to precede the mask test: without a mask colour of its own the menu masks the desktop's
    // button face, which the bitmap's light grey becomes only through this mapping.
    if (bitmap.format() == QImage::Format_Indexed8 && bitmap.colorCount() == 16)
        map_system_greys(bitmap);
    bitmap = bitmap.convertToFormat(QImage::Format_ARGB32);
    const QRgb transparent =
        to_qcolor(m_use_mask_colour ? m_mask_colour : sys_color(SysColor::BtnFace)).rgb() | 0xFF000000u;
    // Leftover columns are ignored: a bitmap 40 wide with icons 16 wide gives 2 cells. Rows
    // missing from a low bitmap stay transparent.
    const int count = bitmap.width() / m_icon_width;
    for (int i = 0; i < count; ++i) {
        QImage cell(m_icon_width, m_icon_height, QImage::Format_ARGB32);
        cell.fill(Qt::transparent);
        for (int row = 0; row < std::min(m_icon_height, bitmap.height()); ++row)
            for (int column = 0; column < m_icon_width; ++column) {
                const QRgb pixel = bitmap.pixel(i * m_icon_width + column, row);
                if ((pixel | 0xFF000000u) != transparent)
                    cell.setPixel(column, row, pixel | 0xFF000000u);
            }
        record.images.push_back(QPixmap::fromImage(cell));
    }
    return !record.images.empty();
}

QAction* CIconMenu::action_at(int position) const
{
    if (!m_menu || position < 0)
        return nullptr;
    const QList<QAction*> actions = m_menu->actions();
    return position < actions.size() ? actions[position] : nullptr;
}

// Copies flags, command and text to the action, and is called again after each change to them. The
// action stores the record's bare address, so the record must live as long as it is attached. A
// null action is ignored.
void CIconMenu::attach(QAction* action, IconMenuItem* record, std::uint32_t flags, std::uintptr_t command)
{
    if (!action)
        return;
    action->setData(QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(record)));
    action->setProperty(kIconMenuRecordProperty, record != nullptr);
    action->setProperty(kIconMenuCommandProperty, QVariant::fromValue<qulonglong>(command));
    action->setProperty(kIconMenuFlagsProperty, flags);
    action->setEnabled(!(flags & (mf::kGrayed | mf::kDisabled)));
    // QAction accepts a check only while it is checkable, hence this order. An unchecked item is
    // not checkable at all.
    action->setCheckable((flags & mf::kChecked) != 0);
    action->setChecked((flags & mf::kChecked) != 0);
    if (record && !(flags & mf::kSeparator))
        action->setText(QString::fromStdU16String(record->text));
}

// Looks at direct submenus only; null also tells callers that the action is a plain item or a
// separator.
CIconMenu* CIconMenu::submenu_of(const QAction* action) const
{
    if (!action)
        return nullptr;
    for (const auto& submenu : m_submenus)
        if (submenu->menu() && submenu->menu()->menuAction() == action)
            return submenu.get();
    return nullptr;
}

// Popups are searched but never matched themselves, as their command property holds a handle.
// Places in `skip` are passed over, so that a caller can step through several items with one
// command.
CIconMenu::Place CIconMenu::find_command(std::uintptr_t command, const std::vector<Place>& skip) const
{
    if (!m_menu)
        return {};
    const QList<QAction*> actions = m_menu->actions();
    for (int position = 0; position < actions.size(); ++position) {
        if (CIconMenu* submenu = submenu_of(actions[position])) {
            Place found = submenu->find_command(command, skip);
            if (found.level)
                return found;
            continue;
        }
        if (actions[position]->property(kIconMenuCommandProperty).toULongLong() != command)
            continue;
        // The const_cast lets const lookups share this search with the operations that change the
        // level found.
        const Place here { const_cast<CIconMenu*>(this), position };
        const bool visited = std::any_of(skip.begin(), skip.end(), [&](const Place& p) {
            return p.level == here.level && p.position == here.position;
        });
        if (!visited)
            return here;
    }
    return {};
}

// A position refers to this level alone, while a command is searched through the whole tree. A
// default Place, with a null level, means not found.
CIconMenu::Place CIconMenu::find_item(std::uint32_t item, std::uint32_t flags) const
{
    if (!(flags & mf::kByPosition))
        return find_command(item);
    if (item >= m_items.size())
        return {};
    return { const_cast<CIconMenu*>(this), static_cast<int>(item) };
}

bool CIconMenu::RemoveItem(std::uint32_t item, std::uint32_t flags)
{
    const Place place = find_item(item, flags);
    if (!place.level)
        return false;
    return place.level->remove_at(place.position);
}

// Takes out the record and the action together, so the positions of both lists still agree
// afterwards.
bool CIconMenu::remove_at(int position)
{
    QAction* action = action_at(position);
    if (!action)
        return false;
    if (CIconMenu* submenu = submenu_of(action)) {
        auto owned = std::find_if(m_submenus.begin(), m_submenus.end(),
                                  [submenu](const auto& candidate) { return candidate.get() == submenu; });
        // `taken` keeps the submenu alive to the end of this branch: its handle is still needed to
        // find the record, and it owns `action`, which must leave the menu first.
        std::unique_ptr<CIconMenu> taken = std::move(*owned);
        m_submenus.erase(owned);
        // Backwards, so that each removal leaves the positions still to come unchanged. Nested
        // popups are emptied the same way.
        for (int i = static_cast<int>(taken->m_items.size()) - 1; i >= 0; --i)
            taken->remove_at(i);
        const std::uintptr_t handle = taken->handle();
        for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
            if ((*it)->command_id == handle) {
                // A reverse iterator's base() lies one element further on, so the step is needed
                // to erase the element `it` refers to.
                m_items.erase(std::next(it).base());
                break;
            }
        m_menu->removeAction(action);
        return true; // the submenu, with the action it owns, goes with `taken`
    }
    // The record at the position is the item's, also when another item has the same command.
    if (static_cast<std::size_t>(position) < m_items.size())
        m_items.erase(m_items.begin() + position);
    // removeAction only takes the action off the menu; deleting it is a separate step.
    m_menu->removeAction(action);
    delete action;
    return true;
}

// The result says only whether the command was found: an index out of range is logged, removes the
// icon and still gives true.
bool CIconMenu::SetItemImage(const char* text, std::uint32_t command, const QList<QPixmap>* images, int index)
{
    std::vector<Place> visited;
    // The items keep their command, so without `visited` the search would return the first one for
    // ever.
    for (Place place = find_command(command); place.level; place = find_command(command, visited)) {
        visited.push_back(place);
        IconMenuItem& record = *place.level->m_items[static_cast<std::size_t>(place.position)];
        if (text)
            record.text = wide(text);
        record.images.clear();
        if (images && index >= 0 && index < images->size()) {
            record.image_index = 0;
            record.icon_resource = 0;
            // The record gets just the chosen image, which is why image_index above is 0 and not
            // `index`.
            record.images.push_back((*images)[index]);
        } else {
            if (images)
                net::Nkb_Log("menu: image %d of %d refused", index, static_cast<int>(images->size()));
            record.image_index = -1;
            record.icon_resource = -1;
        }
        record.flags = (record.flags & ~mf::kByPosition) | mf::kOwnerDraw;
        record.command_id = command;
        place.level->attach(place.level->action_at(place.position), &record, record.flags, command);
    }
    return !visited.empty();
}

// Changes the record alone; the action's own text stays until attach next runs on the item.
bool CIconMenu::SetItemText(std::uint32_t item, std::string_view text, std::uint32_t flags)
{
    const Place place = find_item(item, flags);
    if (!place.level || static_cast<std::size_t>(place.position) >= place.level->m_items.size())
        return false;
    place.level->m_items[static_cast<std::size_t>(place.position)]->text = wide(text);
    return true;
}

bool CIconMenu::SetItemTrailingImages(std::uint32_t item, const TrailingImageRow& row, std::uint32_t flags)
{
    const Place place = find_item(item, flags);
    if (!place.level || static_cast<std::size_t>(place.position) >= place.level->m_items.size())
        return false;
    place.level->m_items[static_cast<std::size_t>(place.position)]->trailing = row;
    // The item's width changes: the menu lays its items out again.
    if (QAction* action = place.level->action_at(place.position)) {
        // sendEvent delivers before it returns, so an event on the stack is enough.
        QActionEvent changed(QEvent::ActionChanged, action);
        QCoreApplication::sendEvent(place.level->m_menu.get(), &changed);
    }
    return true;
}

QSize CIconMenu::MeasureItem(const IconMenuItem& record) const
{
    return measure_menu_item(record, m_icon_width, m_icon_height);
}

// The request is a copy, so filling it in does not reach the caller.
void CIconMenu::DrawItem(QPainter& painter, MenuPaintRequest request) const
{
    request.icon_width = m_icon_width;
    request.icon_height = m_icon_height;
    // 0 means that no default is set; without that test every separator, whose command is 0, would
    // count as the default.
    request.is_default =
        request.record && m_default_command != 0 && request.record->command_id == m_default_command;
    request.disabled_text = m_disabled_text_colour;
    // Qt paints on true-colour surfaces only: no target has a palette.
    draw_menu_item(painter, request, false);
}

CIconMenu* CIconMenu::GetSubMenu(int position) const
{
    return submenu_of(action_at(position));
}

// -1 means no menu at all, 0 an existing but empty one.
int CIconMenu::GetMenuItemCount() const
{
    return m_menu ? static_cast<int>(m_menu->actions().size()) : -1;
}

// Popups are ruled out first, since their command property holds a handle that must not pass for a
// command.
std::int64_t CIconMenu::GetMenuItemID(int position) const
{
    QAction* action = action_at(position);
    if (!action || submenu_of(action))
        return -1;
    if (action->isSeparator())
        return 0;
    return static_cast<std::int64_t>(action->property(kIconMenuCommandProperty).toULongLong());
}

// The 64-bit result leaves room for -1 beside every 32-bit flag value. The mask hides bits such as
// kByPosition.
std::int64_t CIconMenu::GetMenuState(std::uint32_t item, std::uint32_t flags) const
{
    const Place place = find_item(item, flags);
    if (!place.level)
        return -1;
    return system_flags_of(place.level->action_at(place.position)) &
           (mf::kStateMask | mf::kPopup | mf::kSeparator | mf::kOwnerDraw);
}

// Bits of `flags` outside `mask` are ignored, so one argument can carry both kByPosition and the
// new state. For a grayed and checked item, a mask of grayed and disabled with neither set in
// `flags` leaves checked and returns grayed. The new state goes to the action, not into the
// record's flags.
std::int64_t CIconMenu::set_state(std::uint32_t item, std::uint32_t flags, std::uint32_t mask)
{
    const Place place = find_item(item, flags);
    if (!place.level)
        return -1;
    QAction* action = place.level->action_at(place.position);
    const std::uint32_t state = system_flags_of(action);
    const std::uint32_t next = (state & ~mask) | (flags & mask);
    place.level->attach(action, record_of(action), next,
                        action->property(kIconMenuCommandProperty).toULongLong());
    return state & mask;
}

// Flags with neither grayed nor disabled set enable the item.
std::int64_t CIconMenu::EnableMenuItem(std::uint32_t item, std::uint32_t flags)
{
    return set_state(item, flags, mf::kGrayed | mf::kDisabled);
}

std::int64_t CIconMenu::CheckMenuItem(std::uint32_t item, std::uint32_t flags)
{
    return set_state(item, flags, mf::kChecked);
}

int CIconMenu::TrackPopupMenu(std::uint32_t flags, int x, int y, QWidget* /*owner*/)
{
    if (!m_menu)
        return 0;
    // Alignment needs the size before the menu is shown. For x 500 and width 120, right alignment
    // gives 380 and centring 440; if both flags are set, right wins, and likewise bottom over
    // vertical centring.
    const QSize size = m_menu->sizeHint();
    int left = x;
    if (flags & tpm::kRightAlign)
        left = x - size.width();
    else if (flags & tpm::kCenterAlign)
        left = x - size.width() / 2;
    int top = y;
    if (flags & tpm::kBottomAlign)
        top = y - size.height();
    else if (flags & tpm::kVCenterAlign)
        top = y - size.height() / 2;
    // The menu's own event loop runs whatever arrives meanwhile; a handler there may destroy this
    // level (its owner going, the tree loaded again). Then nothing of it is touched any more.
    const QPointer<QMenu> alive(m_menu.get());
    QAction* chosen = m_menu->exec(QPoint(left, top));
    if (!alive)
        return 0;
    std::uint32_t command = 0;
    // A dismissed menu, a separator and a popup all leave the command at 0; a popup's property
    // would otherwise yield a cut-off handle.
    if (chosen && !chosen->isSeparator() && !chosen->menu())
        command = static_cast<std::uint32_t>(chosen->property(kIconMenuCommandProperty).toULongLong());
    if (flags & tpm::kReturnCmd)
        return static_cast<int>(command);
    // Not reached with kReturnCmd, so a choice is reported one way only. A dismissal calls nothing
    // but still returns 1.
    if (command != 0 && on_command)
        on_command(command);
    return 1;
}

} // namespace client
