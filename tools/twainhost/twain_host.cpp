/*
 * TwainHost plays the application, and in part the source manager, against a source's DS_Entry.
 * Run reads one command line and passes it to a handler. The handler fills a TWAIN record and
 * sends it through Call, which prints the triplet with its return code and, on failure, the
 * condition code from DAT_STATUS; the handler then prints the fields that came back. Across lines
 * it keeps app_, the identity sent with every call, and source_, set by open and passed back by
 * close. Containers are printed by reading their bytes little-endian, bounded by the size of their
 * heap block.
 */
#include "tools/twainhost/twain_host.h"

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/byte_order.h"
#include "tools/twainhost/host_identity.h"
#include "tools/twainhost/twain_names.h"
#include "twain/containers.h"

namespace {


std::string Str32(const TW_STR32& field) {
    // A TW_STR32 need not end with a null, so strnlen stops at the array's size.
    return "\"" + std::string(field, strnlen(field, sizeof field)) + "\"";
}

std::string Fix32(TW_FIX32 value) {
    char text[64];
    // Prints the value and its parts. For example, Whole 1 with Frac 32768 gives "1.5000 (1
    // 32768)".
    std::snprintf(text, sizeof text, "%.4f (%d %u)", value.Whole + value.Frac / 65536.0,
                  value.Whole, value.Frac);
    return text;
}

// An item of a container as text, by its type.
std::string Item(TW_UINT16 itemType, const uint8_t* p, bool capNames) {
    // Items are read little-endian by type. Types without a case here (TWTY_UINT16 among them) are
    // read as 16 bits, and are shown as capability names when capNames is set.
    switch (itemType) {
        case TWTY_INT8:
            return std::to_string(static_cast<int8_t>(p[0]));
        case TWTY_UINT8:
            return std::to_string(p[0]);
        case TWTY_INT16:
            return std::to_string(static_cast<int16_t>(ReadLe16(p)));
        case TWTY_INT32:
            return std::to_string(static_cast<int32_t>(ReadLe32(p)));
        case TWTY_UINT32:
            return std::to_string(ReadLe32(p));
        case TWTY_FIX32:
            // A FIX32 item is a signed whole part in its first two bytes and the fraction in the
            // next two.
            return Fix32({static_cast<TW_INT16>(ReadLe16(p)), ReadLe16(p + 2)});
        default:
            return capNames ? NameOf(NameKind::kCap, ReadLe16(p)) : std::to_string(ReadLe16(p));
    }
}

}  // namespace

TwainHost::TwainHost(DSENTRYPROC entry, std::FILE* out) : entry_(entry), out_(out) {
    // The application always announces protocol 1.6 here, unless later commands change app_.
    app_ = HostIdentity(6);
}

TW_UINT16 TwainHost::Call(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data) {
    // Every call passes app_ as the origin, so the app and as commands change what the source sees
    // from then on.
    TW_UINT16 rc = entry_(&app_, dg, dat, msg, data);
    std::fprintf(out_, "%s %s %s -> %s", NameOf(NameKind::kGroup, dg).c_str(),
                 NameOf(NameKind::kDat, dat).c_str(), NameOf(NameKind::kMsg, msg).c_str(),
                 NameOf(NameKind::kReturn, rc).c_str());
    if (rc == TWRC_FAILURE) {
        TW_STATUS status{};
        // The status is asked for through entry_ directly, so it is not printed as a triplet of
        // its own and cannot loop back through Call.
        if (entry_(&app_, DG_CONTROL, DAT_STATUS, MSG_GET, &status) == TWRC_SUCCESS) {
            std::fprintf(out_, " %s", NameOf(NameKind::kCondition, status.ConditionCode).c_str());
        }
    }
    std::fprintf(out_, "\n");
    return rc;
}

bool TwainHost::Run(const std::string& line) {
    std::istringstream args(line);
    std::string command;
    // Blank lines and lines beginning with '#' are skipped and count as valid.
    if (!(args >> command) || command[0] == '#') return true;
    std::string word;
    if (command == "open") return Open();
    if (command == "close") {
        // A copy is passed, so the source cannot change source_.
        TW_IDENTITY unused = source_;
        Call(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &unused);
        return true;
    }
    if (command == "identity") {
        TW_IDENTITY identity{};
        if (Call(DG_CONTROL, DAT_IDENTITY, MSG_GET, &identity) == TWRC_SUCCESS) {
            PrintIdentity(identity);
        }
        return true;
    }
    if (command == "enable") return UserInterface(MSG_ENABLEDS, args);
    if (command == "disable") return UserInterface(MSG_DISABLEDS, args);
    if (command == "status") {
        TW_STATUS status{};
        if (Call(DG_CONTROL, DAT_STATUS, MSG_GET, &status) == TWRC_SUCCESS) {
            std::fprintf(out_, "  %s\n", NameOf(NameKind::kCondition, status.ConditionCode).c_str());
        }
        return true;
    }
    if (command == "event") {
        // The event carries no native event pointer; TWMessage is printed as the source left it.
        TW_EVENT event{nullptr, MSG_NULL};
        Call(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event);
        std::fprintf(out_, "  TWMessage %s\n", NameOf(NameKind::kMsg, event.TWMessage).c_str());
        return true;
    }
    if (command == "cap") return Capability(args);
    if (command == "setupfile") return SetupFile(args);
    if (command == "triplet") return Triplet(args);
    if (command == "info") return ImageInfo(nullptr);
    if (command == "palette") return Palette(nullptr);
    if (command == "native") return Native(args);
    if (command == "memory") return Memory(args);
    if (command == "file") return File(args);
    if (command == "end") return EndTransfer(MSG_ENDXFER);
    if (command == "reset") return EndTransfer(MSG_RESET);
    if (command == "wait") return Wait(args);
    if (command == "app") {
        // The rest of the line, spaces included, becomes the product name. Anything past the
        // field's length less one byte is dropped, which keeps the final null.
        std::getline(args >> std::ws, word);
        std::strncpy(app_.ProductName, word.c_str(), sizeof app_.ProductName - 1);
        return true;
    }
    if (command == "as") {
        // A missing or non-numeric id makes the command invalid.
        auto id = args >> word ? ParseNumber(word) : std::nullopt;
        if (!id) return false;
        app_.Id = *id;
        return true;
    }

    // The commands below take an optional message name, MSG_GET by default. An unknown name makes
    // the command invalid.
    std::optional<unsigned> msg = MSG_GET;
    if (args >> word) msg = ValueOf(NameKind::kMsg, word);
    if (!msg) return false;
    if (command == "layout") {
        TW_IMAGELAYOUT layout{};
        if (Call(DG_IMAGE, DAT_IMAGELAYOUT, *msg, &layout) == TWRC_SUCCESS) {
            std::fprintf(out_, "  Frame %s %s %s %s Document %u Page %u Frame %u\n",
                         Fix32(layout.Frame.Left).c_str(), Fix32(layout.Frame.Top).c_str(),
                         Fix32(layout.Frame.Right).c_str(), Fix32(layout.Frame.Bottom).c_str(),
                         layout.DocumentNumber, layout.PageNumber, layout.FrameNumber);
        }
        return true;
    }
    if (command == "setupmem") {
        TW_SETUPMEMXFER setup{};
        if (Call(DG_CONTROL, DAT_SETUPMEMXFER, *msg, &setup) == TWRC_SUCCESS) {
            std::fprintf(out_, "  MinBufSize %u MaxBufSize %u Preferred %u\n", setup.MinBufSize,
                         setup.MaxBufSize, setup.Preferred);
        }
        return true;
    }
    if (command == "pending") {
        TW_PENDINGXFERS pending{};
        if (Call(DG_CONTROL, DAT_PENDINGXFERS, *msg, &pending) == TWRC_SUCCESS) {
            std::fprintf(out_, "  Count %d\n", static_cast<TW_INT16>(pending.Count));
        }
        return true;
    }
    if (command == "xfergroup") {
        TW_UINT32 group = 0;
        if (Call(DG_CONTROL, DAT_XFERGROUP, *msg, &group) == TWRC_SUCCESS) {
            std::fprintf(out_, "  %s\n", NameOf(NameKind::kGroup, group).c_str());
        }
        return true;
    }
    // Returning false makes main report "not a command" and set exit status 2.
    return false;
}

bool TwainHost::Open() {
    // As a source manager does: ask the source who it is, give it an Id, open it.
    TW_IDENTITY identity{};
    // If the source will not say who it is, nothing is opened and source_ keeps its earlier value.
    if (Call(DG_CONTROL, DAT_IDENTITY, MSG_GET, &identity) != TWRC_SUCCESS) return true;
    source_ = identity;
    source_.Id = kSourceId;
    // The source receives a copy, so source_ keeps the Id given here, whatever the source writes
    // back.
    TW_IDENTITY passed = source_;
    Call(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &passed);
    return true;
}

bool TwainHost::UserInterface(TW_UINT16 msg, std::istringstream& args) {
    int showUI = 1;
    std::string word;
    if (args >> word) {
        auto value = ParseNumber(word);
        if (!value) return false;
        showUI = static_cast<int>(*value);
    }
    // ShowUI comes from the command, ModalUI is false and there is no parent window.
    TW_USERINTERFACE ui{static_cast<TW_BOOL>(showUI), TWFALSE, nullptr};
    Call(DG_CONTROL, DAT_USERINTERFACE, msg, &ui);
    return true;
}

bool TwainHost::Capability(std::istringstream& args) {
    std::string msgName, capName, valueText, typeName;
    if (!(args >> msgName >> capName)) return false;
    auto msg = ValueOf(NameKind::kMsg, msgName);
    auto capId = ValueOf(NameKind::kCap, capName);
    if (!msg || !capId) return false;
    // With no value given, the capability is sent with no container, as MSG_GET and similar
    // messages expect.
    TW_CAPABILITY cap{static_cast<TW_UINT16>(*capId), 0, nullptr};
    if (args >> valueText) {
        auto value = ParseNumber(valueText);
        // The item type defaults to TWTY_UINT16 when none is named.
        std::optional<unsigned> itemType = TWTY_UINT16;
        if (args >> typeName) itemType = ValueOf(NameKind::kItemType, typeName);
        if (!value || !itemType) return false;
        // Containers travel in blocks the receiver releases with free().
        auto* one = static_cast<TW_ONEVALUE*>(std::calloc(1, sizeof(TW_ONEVALUE)));
        if (!one) return false;
        one->ItemType = static_cast<TW_UINT16>(*itemType);
        one->Item = *value;
        cap.ConType = TWON_ONEVALUE;
        cap.hContainer = one;
    }
    TW_HANDLE mine = cap.hContainer;
    // A returned container is printed and freed only if it is a different block from the one sent.
    // The block sent, or null, is freed afterwards in every case.
    if (Call(DG_CONTROL, DAT_CAPABILITY, *msg, &cap) == TWRC_SUCCESS && cap.hContainer &&
        cap.hContainer != mine) {
        PrintContainer(cap);
        std::free(cap.hContainer);
    }
    std::free(mine);
    return true;
}

bool TwainHost::SetupFile(std::istringstream& args) {
    std::string msgName, fileName, formatText;
    if (!(args >> msgName)) return false;
    auto msg = ValueOf(NameKind::kMsg, msgName);
    if (!msg) return false;
    TW_SETUPFILEXFER setup{};
    // Only MSG_SET reads a file name and a numeric format. Other messages send a zeroed record and
    // print what comes back.
    if (*msg == MSG_SET) {
        if (!(args >> fileName >> formatText)) return false;
        auto format = ParseNumber(formatText);
        if (!format) return false;
        std::strncpy(setup.FileName, fileName.c_str(), sizeof setup.FileName - 1);
        setup.Format = static_cast<TW_UINT16>(*format);
    }
    if (Call(DG_CONTROL, DAT_SETUPFILEXFER, *msg, &setup) == TWRC_SUCCESS && *msg != MSG_SET) {
        std::fprintf(out_, "  FileName \"%.*s\" Format %u VRefNum %d\n",
                     static_cast<int>(strnlen(setup.FileName, sizeof setup.FileName)),
                     setup.FileName, setup.Format, setup.VRefNum);
    }
    return true;
}

bool TwainHost::Triplet(std::istringstream& args) {
    std::string dgText, datText, msgText;
    if (!(args >> dgText >> datText >> msgText)) return false;
    auto dg = ValueOf(NameKind::kGroup, dgText);
    auto dat = ValueOf(NameKind::kDat, datText);
    auto msg = ValueOf(NameKind::kMsg, msgText);
    if (!dg || !dat || !msg) return false;
    // Room for the largest TWAIN record, zeroed.
    std::vector<uint8_t> data(2048);
    Call(*dg, static_cast<TW_UINT16>(*dat), static_cast<TW_UINT16>(*msg), data.data());
    return true;
}

void TwainHost::PrintIdentity(const TW_IDENTITY& identity) {
    std::fprintf(out_, "  Id %u Version %u.%u %s Language %u Country %u Protocol %u.%u Groups %u\n",
                 identity.Id, identity.Version.MajorNum, identity.Version.MinorNum,
                 Str32(identity.Version.Info).c_str(), identity.Version.Language,
                 identity.Version.Country, identity.ProtocolMajor, identity.ProtocolMinor,
                 identity.SupportedGroups);
    std::fprintf(out_, "  %s %s %s\n", Str32(identity.Manufacturer).c_str(),
                 Str32(identity.ProductFamily).c_str(), Str32(identity.ProductName).c_str());
}

void TwainHost::PrintContainer(const TW_CAPABILITY& cap) {
    auto* p = static_cast<const uint8_t*>(cap.hContainer);
    // The block's allocated size bounds every read. At least 6 bytes are needed: an item type and
    // a 4-byte item or count.
    size_t size = malloc_usable_size(cap.hContainer);
    std::string line = "  " + NameOf(NameKind::kCap, cap.Cap) + " " +
                       NameOf(NameKind::kConType, cap.ConType);
    if (size < 6) {
        std::fprintf(out_, "%s (short container)\n", line.c_str());
        return;
    }
    TW_UINT16 itemType = ReadLe16(p);
    TW_UINT32 itemBytes = ItemSize(itemType);
    line += " " + NameOf(NameKind::kItemType, itemType);
    size_t offset = 0;
    TW_UINT32 count = 1;
    bool capNames = cap.Cap == CAP_SUPPORTEDCAPS;
    // Layouts by container type: ONEVALUE has its item at 2. ARRAY has a count at 2 and items from
    // 6. ENUMERATION has a count at 2, the current index at 6, the default at 10 and items from
    // 14.
    if (cap.ConType == TWON_ONEVALUE) {
        offset = 2;
    } else if (cap.ConType == TWON_ARRAY) {
        count = ReadLe32(p + 2);
        offset = 6;
        line += " items";
    } else if (cap.ConType == TWON_ENUMERATION && size >= 14) {
        count = ReadLe32(p + 2);
        line += " current " + std::to_string(ReadLe32(p + 6)) + " default " +
                std::to_string(ReadLe32(p + 10)) + " items";
        offset = 14;
    } else {
        std::fprintf(out_, "%s\n", line.c_str());
        return;
    }
    // The loop stops at count or when the next item would pass the block's end. For example, a
    // 16-byte array of 2-byte items prints at most 5 items, at offsets 6 through 14.
    for (TW_UINT32 i = 0; i < count && offset + itemBytes <= size; ++i, offset += itemBytes) {
        line += " " + Item(itemType, p + offset, capNames);
    }
    std::fprintf(out_, "%s\n", line.c_str());
}
