// The four transport-layer classes generated from features/transport_layer_features.txt:
// each member is bound to the node of its own name in the node map given to the
// constructor; a feature the node map lacks, a node of another kind or a null node map
// leaves the member unbound; typed enumeration members translate between the SDK's values
// and the node map's entries by symbolic name. Most tests use a small fake node map that
// serves hand-made nodes and records what it is asked for; the last ones use the engine's
// node map on a real device description.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "OstrelException.h"
#include "OstrelGenApi/GenApi.h"
#include "TransportLayerDefs.h"
#include "TransportLayerDevice.h"
#include "TransportLayerInterface.h"
#include "TransportLayerStream.h"
#include "TransportLayerSystem.h"
#include "test_genapi_support.h"

using namespace Ostrel;
using namespace Ostrel::GenApi;
using Ostrel::GenICam::gcstring;
using ostrel_test::ExpectOstrelException;

namespace
{
    // ---------------------------------------------------------------------------------------
    // Fake nodes: just enough of each interface for the members to forward to.

    [[noreturn]] void NotUsed(const char* what)
    {
        // Methods the classes are never expected to call throw. A member that forwards to one of
        // them then fails the test loudly instead of returning a made-up value.
        throw std::logic_error(std::string("the fake node does not implement ") + what);
    }

    /** Lets the node map own fake nodes of any interface. */
    class FakeOwned
    {
      public:
        // The virtual destructor lets FakeNodeMap own nodes of different interfaces through one
        // vector of FakeOwned pointers and still destroy each one through its full type.
        virtual ~FakeOwned() = default;
    };

    // Implements the INode part of every interface once, so each typed fake below adds only the
    // methods of its own interface. The name given at construction is what GetName and
    // GetDisplayName report.
    template <class TInterface>
    class FakeNode : public TInterface, public FakeOwned
    {
      public:
        explicit FakeNode(std::string name) : m_name(std::move(name)) {}

        // Public so a test can set a mode (for example RO) and check that the member reports the
        // node's mode unchanged.
        EAccessMode m_mode = RW;

        EAccessMode GetAccessMode() const override { return m_mode; }
        bool IsSelector() const override { return false; }
        void GetSelectedFeatures(FeatureList_t&) const override {}
        void GetSelectingFeatures(FeatureList_t&) const override {}
        void SetReference(INode*) override { NotUsed(__func__); }
        gcstring GetName(bool = false) const override { return gcstring(m_name.c_str()); }
        ENameSpace GetNameSpace() const override { return Standard; }
        EVisibility GetVisibility() const override { return Beginner; }
        void InvalidateNode() override {}
        bool IsCachable() const override { return false; }
        EYesNo IsAccessModeCacheable() const override { return No; }
        ECachingMode GetCachingMode() const override { return NoCache; }
        int64_t GetPollingTime() const override { return -1; }
        gcstring GetToolTip() const override { return gcstring(); }
        gcstring GetDescription() const override { return gcstring(); }
        gcstring GetDisplayName() const override { return gcstring(m_name.c_str()); }
        gcstring GetDeviceName() const override { return gcstring("Device"); }
        void GetChildren(NodeList_t&, ELinkType = ctReadingChildren) const override {}
        void GetParents(NodeList_t&) const override {}
        void GetLockNodes(NodeList_t&) const override {}
        CallbackHandleType RegisterCallback(CNodeCallback*) override { NotUsed(__func__); }
        bool DeregisterCallback(CallbackHandleType) override { NotUsed(__func__); }
        INodeMap* GetNodeMap() const override { NotUsed(__func__); }
        gcstring GetEventID() const override { return gcstring(); }
        bool IsStreamable() const override { return false; }
        void GetPropertyNames(GenICam::gcstring_vector&) const override {}
        bool GetProperty(const gcstring&, gcstring&, gcstring&) override { return false; }
        void ImposeAccessMode(EAccessMode) override { NotUsed(__func__); }
        void ImposeVisibility(EVisibility) override { NotUsed(__func__); }
        INode* GetAlias() const override { return nullptr; }
        INode* GetCastAlias() const override { return nullptr; }
        gcstring GetDocuURL() const override { return gcstring(); }
        bool IsDeprecated() const override { return false; }
        EInterfaceType GetPrincipalInterfaceType() const override { NotUsed(__func__); }
        bool IsFeature() const override { return true; }
        // Returns itself, so a member's GetNode yields this fake, which tests compare by address.
        INode* GetNode() override { return this; }
        gcstring ToString(bool = false, bool = false) override { NotUsed(__func__); }
        void FromString(const gcstring&, bool = true) override { NotUsed(__func__); }
        bool IsValueCacheValid() const override { return false; }

      private:
        std::string m_name;
    };

    class FakeInteger : public FakeNode<IInteger>
    {
      public:
        using FakeNode::FakeNode;
        // Public so tests can seed the value a member reads and inspect what a member wrote.
        int64_t m_value = 0;

        void SetValue(int64_t Value, bool = true) override { m_value = Value; }
        int64_t GetValue(bool = false, bool = false) override { return m_value; }
        int64_t GetMin() override { return 0; }
        // The range 0 to 65535 with step 1 admits the values the tests write, such as 50010.
        int64_t GetMax() override { return 65535; }
        EIncMode GetIncMode() override { return fixedIncrement; }
        int64_t GetInc() override { return 1; }
        int64_autovector_t GetListOfValidValues(bool = true) override { NotUsed(__func__); }
        ERepresentation GetRepresentation() override { return Linear; }
        gcstring GetUnit() const override { return gcstring(); }
        void ImposeMin(int64_t) override { NotUsed(__func__); }
        void ImposeMax(int64_t) override { NotUsed(__func__); }
    };

    class FakeBoolean : public FakeNode<IBoolean>
    {
      public:
        using FakeNode::FakeNode;
        bool m_value = false;

        void SetValue(bool Value, bool = true) override { m_value = Value; }
        bool GetValue(bool = false, bool = false) const override { return m_value; }
    };

    class FakeString : public FakeNode<IString>
    {
      public:
        using FakeNode::FakeNode;
        std::string m_value;

        void SetValue(const gcstring& Value, bool = true) override { m_value = Value.str(); }
        gcstring GetValue(bool = false, bool = false) override { return gcstring(m_value.c_str()); }
        int64_t GetMaxLength() override { return 64; }
    };

    class FakeCommand : public FakeNode<ICommand>
    {
      public:
        using FakeNode::FakeNode;
        // Counts Execute calls, so a test can check that each call through a member reached the
        // node.
        int m_executions = 0;

        void Execute(bool = true) override { ++m_executions; }
        bool IsDone(bool = true) override { return true; }
    };

    class FakeEntry : public FakeNode<IEnumEntry>
    {
      public:
        // The node name is "EnumEntry_" followed by the symbolic name, while GetSymbolic returns
        // the bare symbolic name.
        FakeEntry(std::string symbolic, int64_t value)
            : FakeNode("EnumEntry_" + symbolic), m_symbolic(std::move(symbolic)), m_value(value)
        {
        }

        int64_t GetValue() override { return m_value; }
        gcstring GetSymbolic() const override { return gcstring(m_symbolic.c_str()); }
        double GetNumericValue() override { return static_cast<double>(m_value); }
        bool IsSelfClearing() override { return false; }

      private:
        std::string m_symbolic;
        int64_t m_value;
    };

    /** An enumeration whose entries carry raw values unrelated to the SDK's numbering. */
    class FakeEnumeration : public FakeNode<IEnumeration>
    {
      public:
        FakeEnumeration(std::string name, const std::vector<std::pair<std::string, int64_t>>& entries)
            : FakeNode(std::move(name))
        {
            for (const auto& entry : entries)
                m_entries.push_back(std::make_unique<FakeEntry>(entry.first, entry.second));
            // The current value starts at the raw value of the first entry, or 0 when there are
            // none.
            m_current = entries.empty() ? 0 : entries.front().second;
        }

        // Public so tests can see the raw value a typed write chose, or set a raw value and check
        // how a typed read maps it.
        int64_t m_current;

        void GetSymbolics(StringList_t& Symbolics) override
        {
            for (const auto& entry : m_entries)
                Symbolics.push_back(entry->GetSymbolic());
        }
        void GetEntries(NodeList_t& Entries) override
        {
            for (const auto& entry : m_entries)
                Entries.push_back(entry.get());
        }
        void SetIntValue(int64_t Value, bool = true) override
        {
            // Like a real enumeration, it refuses a raw value with no entry. An SDK value mapped
            // to a wrong raw value therefore throws here instead of passing silently.
            if (GetEntry(Value) == nullptr)
                throw std::logic_error("the fake enumeration has no entry of that value");
            m_current = Value;
        }
        int64_t GetIntValue(bool = false, bool = false) override { return m_current; }
        // Matches on the exact symbolic text, so a typed member must look entries up by the same
        // spelling the node map uses.
        IEnumEntry* GetEntryByName(const gcstring& Symbolic) override
        {
            for (const auto& entry : m_entries)
                if (entry->GetSymbolic().str() == Symbolic.str())
                    return entry.get();
            return nullptr;
        }
        IEnumEntry* GetEntry(const int64_t IntValue) override
        {
            for (const auto& entry : m_entries)
                if (entry->GetValue() == IntValue)
                    return entry.get();
            return nullptr;
        }
        // Returns nullptr if m_current matches no entry.
        IEnumEntry* GetCurrentEntry(bool = false, bool = false) override { return GetEntry(m_current); }

      private:
        std::vector<std::unique_ptr<FakeEntry>> m_entries;
    };

    /** Serves the nodes added to it and records every name it is asked for. */
    class FakeNodeMap : public INodeMap
    {
      public:
        // Builds a node of type TNode from the name and any extra constructor arguments, and
        // registers it for lookup under that name. It returns a reference the test keeps to seed
        // or inspect the node; the map keeps ownership.
        template <class TNode, class... Args>
        TNode& Add(const std::string& name, Args&&... args)
        {
            auto node = std::make_unique<TNode>(name, std::forward<Args>(args)...);
            TNode& result = *node;
            // Adding a second node under the same name replaces it for lookup, but the earlier
            // node stays owned until the map is destroyed.
            m_nodes[name] = &result;
            m_owned.push_back(std::move(node));
            return result;
        }

        // Mutable so the const GetNode can append to it. Tests compare it with the table's feature
        // order.
        mutable std::vector<std::string> m_requested;

        void GetNodes(NodeList_t&) const override { NotUsed(__func__); }
        INode* GetNode(const gcstring& Name) const override
        {
            // Names are recorded before the lookup, so requests for absent nodes are counted too.
            m_requested.push_back(Name.str());
            const auto found = m_nodes.find(Name.str());
            return found == m_nodes.end() ? nullptr : found->second;
        }
        void InvalidateNodes() const override {}
        bool Connect(IPort*, const gcstring&) const override { return false; }
        bool Connect(IPort*) const override { return false; }
        gcstring GetDeviceName() override { return gcstring("Device"); }
        void Poll(int64_t) override {}
        uint64_t GetNumNodes() const override { return m_nodes.size(); }

      private:
        std::map<std::string, INode*> m_nodes;
        std::vector<std::unique_ptr<FakeOwned>> m_owned;
    };

    /** Expects the error of a member that is bound to no node, naming feature. */
    template <class Operation>
    void ExpectNotPresent(const std::string& feature, Operation operation)
    {
        // The operation must throw an Ostrel exception carrying the GenICam access error. Its
        // message must quote the feature in single quotes, for example 'GevDevicePort'.
        const Ostrel::Exception e = ExpectOstrelException(operation);
        EXPECT_EQ(e.GetError(), OSTREL_ERR_GENICAM_ACCESS) << feature;
        EXPECT_NE(std::string(e.GetErrorMessage()).find("'" + feature + "'"), std::string::npos)
            << e.GetErrorMessage();
    }

    // ---------------------------------------------------------------------------------------
    // The table the classes are generated from, read here to check the classes against it.

    struct TableFeature
    {
        std::string owner;
        std::string name;
        std::string kind;
    };

    // Each line of the table, with anything from '#' on removed, is split on whitespace into
    // owner, name and kind.
    std::vector<TableFeature> ReadTransportLayerTable()
    {
        // OSTREL_SOURCE_DIR comes from the build, so the test reads the same table the classes
        // were generated from.
        const std::string path = std::string(OSTREL_SOURCE_DIR) + "/features/transport_layer_features.txt";
        std::ifstream stream(path);
        if (!stream)
            throw std::runtime_error("cannot read " + path);
        std::vector<TableFeature> features;
        std::string line;
        while (std::getline(stream, line))
        {
            // When the line has no '#', find returns npos and substr keeps the whole line.
            std::istringstream fields(line.substr(0, line.find('#')));
            TableFeature feature;
            // Blank and comment-only lines have no first field and are skipped, as are lines whose
            // first field is "count".
            if (!(fields >> feature.owner) || feature.owner == "count")
                continue;
            // A line with fewer than three fields leaves name or kind empty and is still kept.
            fields >> feature.name >> feature.kind;
            features.push_back(feature);
        }
        return features;
    }

    /** Serves a node of the table's kind for each feature of owner. */
    void AddEveryFeature(FakeNodeMap& map, const std::vector<TableFeature>& table, const std::string& owner)
    {
        // Only the features of the given owner are added, so the map serves exactly that class's
        // table rows.
        for (const TableFeature& f : table)
        {
            if (f.owner != owner)
                continue;
            // Each kind gets the fake of the matching interface. Enumerations get no entries,
            // because binding is all this is used for.
            if (f.kind == "integer")
                map.Add<FakeInteger>(f.name);
            else if (f.kind == "boolean")
                map.Add<FakeBoolean>(f.name);
            else if (f.kind == "command")
                map.Add<FakeCommand>(f.name);
            else if (f.kind == "string")
                map.Add<FakeString>(f.name);
            else if (f.kind == "enumeration")
                map.Add<FakeEnumeration>(f.name, std::vector<std::pair<std::string, int64_t>>{});
            else
                throw std::runtime_error("no fake node for the kind " + f.kind);
        }
    }

    /** Constructs a class by name on a node map and lets the caller look at it. */
    const std::map<std::string, std::function<void(INodeMap*)>> kConstructors = {
        {"TransportLayerSystem", [](INodeMap* map) { TransportLayerSystem tl(map); }},
        {"TransportLayerInterface", [](INodeMap* map) { TransportLayerInterface tl(map); }},
        {"TransportLayerDevice", [](INodeMap* map) { TransportLayerDevice tl(map); }},
        {"TransportLayerStream", [](INodeMap* map) { TransportLayerStream tl(map); }},
    };
} // namespace

// -------------------------------------------------------------------------------------------
// Binding

TEST(TransportLayerClasses, EachClassLooksUpEveryFeatureOfItsTableOnceInTableOrder)
{
    // Builds, for each owning class, its feature names in file order. This is the exact lookup
    // sequence its constructor is expected to make.
    const std::vector<TableFeature> table = ReadTransportLayerTable();
    std::map<std::string, std::vector<std::string>> expected;
    for (const TableFeature& f : table)
        expected[f.owner].push_back(f.name);
    // The four constructible classes must be the only owners in the table.
    ASSERT_EQ(expected.size(), kConstructors.size()) << "the table names another class";

    for (const auto& owner : expected)
    {
        SCOPED_TRACE(owner.first);
        // A fresh map per class keeps m_requested to that one constructor's lookups.
        FakeNodeMap map;
        AddEveryFeature(map, table, owner.first);
        // The object is built and destroyed at once; only the lookups it made while being built
        // are checked. at throws if the owner has no constructor entry.
        kConstructors.at(owner.first)(&map);
        // Exact equality: every feature looked up, each once, in table order, and nothing else.
        EXPECT_EQ(map.m_requested, owner.second);
    }
}

TEST(TransportLayerClasses, BoundMembersReadAndWriteThroughToTheirNodes)
{
    FakeNodeMap map;
    FakeString& serial = map.Add<FakeString>("DeviceSerialNumber");
    FakeInteger& port = map.Add<FakeInteger>("GevDevicePort");
    FakeBoolean& updater = map.Add<FakeBoolean>("DeviceIsUpdater");
    FakeCommand& reset = map.Add<FakeCommand>("DeviceReset");
    serial.m_value = "SN-0042";
    // A read-only mode checks that the member reports the node's own access mode, not a default.
    serial.m_mode = RO;
    port.m_value = 3956;

    // The nodes are added before construction, because members are bound to nodes while the object
    // is built.
    TransportLayerDevice tl(&map);

    EXPECT_EQ(tl.DeviceSerialNumber.GetValue().str(), "SN-0042");
    EXPECT_EQ(tl.DeviceSerialNumber.GetAccessMode(), RO);
    EXPECT_EQ(tl.DeviceSerialNumber.GetName().str(), "DeviceSerialNumber");

    EXPECT_EQ(tl.GevDevicePort.GetValue(), 3956);
    tl.GevDevicePort.SetValue(50010);
    // The write must reach the fake's stored value, not a copy held by the member.
    EXPECT_EQ(port.m_value, 50010);
    EXPECT_EQ(tl.GevDevicePort.GetAccessMode(), RW);

    tl.DeviceIsUpdater.SetValue(true);
    EXPECT_TRUE(updater.m_value);
    EXPECT_TRUE(tl.DeviceIsUpdater.GetValue());

    tl.DeviceReset.Execute();
    tl.DeviceReset.Execute();
    // Two Execute calls through the member give two executions on the node.
    EXPECT_EQ(reset.m_executions, 2);

    // The node's own interface is reachable through the member.
    EXPECT_EQ(dynamic_cast<FakeString*>(tl.DeviceSerialNumber.GetNode()), &serial);
}

TEST(TransportLayerClasses, EveryClassBindsItsMembersToItsOwnNodeMap)
{
    // Each class gets its own map holding one node, so a member that read another class's map
    // would find nothing.
    FakeNodeMap systemMap, interfaceMap, streamMap;
    systemMap.Add<FakeString>("TLID").m_value = "ostrel.gentl";
    interfaceMap.Add<FakeInteger>("DeviceCount").m_value = 3;
    streamMap.Add<FakeBoolean>("StreamIsGrabbing").m_value = true;
    FakeNodeMap deviceMapA, deviceMapB;
    deviceMapA.Add<FakeString>("DeviceSerialNumber").m_value = "A";
    // Two device maps with different serials show whether two objects of one class share bindings.
    deviceMapB.Add<FakeString>("DeviceSerialNumber").m_value = "B";

    TransportLayerSystem system(&systemMap);
    TransportLayerInterface interface(&interfaceMap);
    TransportLayerStream stream(&streamMap);
    TransportLayerDevice deviceA(&deviceMapA);
    TransportLayerDevice deviceB(&deviceMapB);

    EXPECT_EQ(system.TLID.GetValue().str(), "ostrel.gentl");
    EXPECT_EQ(interface.DeviceCount.GetValue(), 3);
    EXPECT_TRUE(stream.StreamIsGrabbing.GetValue());
    // Each object has holders of its own: two devices do not share a member.
    EXPECT_EQ(deviceA.DeviceSerialNumber.GetValue().str(), "A");
    EXPECT_EQ(deviceB.DeviceSerialNumber.GetValue().str(), "B");
}

// -------------------------------------------------------------------------------------------
// Unbound members

TEST(TransportLayerClasses, FeaturesTheNodeMapLacksAreUnboundMembersThatNameThemselves)
{
    FakeNodeMap map;
    map.Add<FakeString>("DeviceSerialNumber").m_value = "SN-1";
    TransportLayerDevice tl(&map);

    // The one feature present is bound and reports the fake's RW.
    EXPECT_EQ(tl.DeviceSerialNumber.GetAccessMode(), RW);

    const struct
    {
        const char* feature;
        IBase& member;
    } members[] = {
        {"GevDevicePort", tl.GevDevicePort},           {"DeviceIsUpdater", tl.DeviceIsUpdater},
        {"DeviceReset", tl.DeviceReset},               {"DeviceUserID", tl.DeviceUserID},
        {"DeviceType", tl.DeviceType},                 {"GevCCP", tl.GevCCP},
    };
    // Each member whose node is missing reports NI.
    for (const auto& m : members)
        EXPECT_EQ(m.member.GetAccessMode(), NI) << m.feature;
    // An unbound member still knows its feature's name.
    EXPECT_EQ(tl.GevDevicePort.GetName().str(), "GevDevicePort");

    // Reads, writes and executes on unbound members, including the typed enumeration setter and
    // the untyped GetIntValue, must all throw the access error that names the feature.
    const std::vector<std::pair<std::string, std::function<void()>>> calls = {
        {"GevDevicePort", [&] { tl.GevDevicePort.GetValue(); }},
        {"GevDevicePort", [&] { tl.GevDevicePort.SetValue(1); }},
        {"DeviceIsUpdater", [&] { tl.DeviceIsUpdater.GetValue(); }},
        {"DeviceReset", [&] { tl.DeviceReset.Execute(); }},
        {"DeviceUserID", [&] { tl.DeviceUserID.SetValue("cam-1"); }},
        {"DeviceType", [&] { tl.DeviceType.GetValue(); }},
        {"DeviceType", [&] { tl.DeviceType.SetValue(DeviceType_GigEVision); }},
        {"GevCCP", [&] { tl.GevCCP.GetIntValue(); }},
    };
    for (const auto& call : calls)
    {
        SCOPED_TRACE(call.first);
        ExpectNotPresent(call.first, call.second);
    }
}

TEST(TransportLayerClasses, NodeOfAnotherKindLeavesTheMemberUnbound)
{
    FakeNodeMap map;
    // An integer node where a string is expected, a string where an enumeration is expected and a
    // boolean where a command is expected must each leave the member unbound.
    map.Add<FakeInteger>("DeviceSerialNumber").m_value = 7;
    map.Add<FakeString>("DeviceType").m_value = "GigEVision";
    map.Add<FakeBoolean>("DeviceReset");
    TransportLayerDevice tl(&map);

    EXPECT_EQ(tl.DeviceSerialNumber.GetAccessMode(), NI);
    EXPECT_EQ(tl.DeviceType.GetAccessMode(), NI);
    EXPECT_EQ(tl.DeviceReset.GetAccessMode(), NI);
    // A mismatched kind fails the same way as a missing node.
    ExpectNotPresent("DeviceSerialNumber", [&] { tl.DeviceSerialNumber.GetValue(); });
    ExpectNotPresent("DeviceType", [&] { tl.DeviceType.GetValue(); });
    ExpectNotPresent("DeviceReset", [&] { tl.DeviceReset.Execute(); });
}

TEST(TransportLayerClasses, NullNodeMapGivesObjectsWhoseMembersAreAllUnbound)
{
    // Each class accepts a null node map and builds without throwing.
    TransportLayerSystem system(nullptr);
    TransportLayerInterface interface(nullptr);
    TransportLayerDevice device(nullptr);
    TransportLayerStream stream(nullptr);

    const struct
    {
        const char* feature;
        IBase& member;
    } members[] = {
        {"GenTLVersionMajor", system.GenTLVersionMajor},
        {"EnumerateGEVInterfaces", system.EnumerateGEVInterfaces},
        {"InterfaceUpdateList", system.InterfaceUpdateList},
        {"TLID", system.TLID},
        {"TLType", system.TLType},
        {"DeviceCount", interface.DeviceCount},
        {"GevDeviceDiscoveryEnabled", interface.GevDeviceDiscoveryEnabled},
        {"DeviceUpdateList", interface.DeviceUpdateList},
        {"InterfaceID", interface.InterfaceID},
        {"POEStatus", interface.POEStatus},
        {"GevDeviceIPAddress", device.GevDeviceIPAddress},
        {"DeviceSerialNumber", device.DeviceSerialNumber},
        {"GevCCP", device.GevCCP},
        {"StreamAnnounceBufferMinimum", stream.StreamAnnounceBufferMinimum},
        {"StreamCRCCheckEnable", stream.StreamCRCCheckEnable},
        {"StreamID", stream.StreamID},
        {"StreamBufferHandlingMode", stream.StreamBufferHandlingMode},
    };
    // Members of every kind, in all four classes, report NI.
    for (const auto& m : members)
        EXPECT_EQ(m.member.GetAccessMode(), NI) << m.feature;

    // One failing call per class shows that use, not only the access mode, reports the unbound
    // feature.
    ExpectNotPresent("TLID", [&] { system.TLID.GetValue(); });
    ExpectNotPresent("DeviceCount", [&] { interface.DeviceCount.SetValue(1); });
    ExpectNotPresent("DeviceSerialNumber", [&] { device.DeviceSerialNumber.GetValue(); });
    ExpectNotPresent("StreamBufferHandlingMode",
                     [&] { stream.StreamBufferHandlingMode.SetValue(StreamBufferHandlingMode_NewestOnly); });
}

// -------------------------------------------------------------------------------------------
// Typed enumerations

namespace
{
    // One typed enumeration value, the symbolic name it must map to, and the raw value the fake
    // entry carries.
    struct EnumCase
    {
        StreamBufferHandlingModeEnum value;
        const char* symbolic;
        int64_t raw; // the node map's own value of the entry
    };

    // Raw values in another order than the SDK's numbering, so a mapping by position or by
    // raw value shows.
    const EnumCase kHandlingModes[] = {
        {StreamBufferHandlingMode_OldestFirst, "OldestFirst", 10},
        {StreamBufferHandlingMode_OldestFirstOverwrite, "OldestFirstOverwrite", 7},
        {StreamBufferHandlingMode_NewestOnly, "NewestOnly", 0},
        {StreamBufferHandlingMode_NewestFirst, "NewestFirst", 42},
    };

    // Builds the fake's entries from kHandlingModes, in that order, as symbolic name and raw value
    // pairs.
    std::vector<std::pair<std::string, int64_t>> HandlingModeEntries()
    {
        std::vector<std::pair<std::string, int64_t>> entries;
        for (const EnumCase& c : kHandlingModes)
            entries.emplace_back(c.symbolic, c.raw);
        return entries;
    }
} // namespace

TEST(TransportLayerClasses, TypedEnumerationMapsValuesToSymbolicsBothWays)
{
    FakeNodeMap map;
    // The first entry, OldestFirst, makes the starting raw value 10.
    FakeEnumeration& node = map.Add<FakeEnumeration>("StreamBufferHandlingMode", HandlingModeEntries());
    TransportLayerStream tl(&map);

    for (const EnumCase& c : kHandlingModes)
    {
        SCOPED_TRACE(c.symbolic);
        // The typed write must pick the entry by symbolic name. For example, NewestOnly selects
        // raw 0, not the SDK's own number for it.
        tl.StreamBufferHandlingMode.SetValue(c.value);
        EXPECT_EQ(node.m_current, c.raw);
        EXPECT_EQ(tl.StreamBufferHandlingMode.GetValue(), c.value);

        // Looking up an entry by SDK value must give the entry whose symbolic name matches.
        IEnumEntry* entry = tl.StreamBufferHandlingMode.GetEntry(c.value);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->GetSymbolic().str(), c.symbolic);
    }
    // The other direction: the raw value is set on the node itself, and the typed read must map it
    // back. For example, raw 42 reads as NewestFirst.
    for (const EnumCase& c : kHandlingModes)
    {
        SCOPED_TRACE(c.symbolic);
        node.m_current = c.raw;
        EXPECT_EQ(tl.StreamBufferHandlingMode.GetValue(), c.value);
    }
}

TEST(TransportLayerClasses, EnumerationEntryWrittenWithItsPrefixMapsToThatSymbolic)
{
    // The table writes the GevCCP entries with their "EnumEntry_GevCCP_" prefix: that is
    // their symbolic name in the node map, and the constant is GevCCP_ plus the whole of it.
    FakeNodeMap map;
    // The symbolic names here include the prefix, and the SDK constants are GevCCP_ plus that
    // whole name.
    FakeEnumeration& node = map.Add<FakeEnumeration>(
        "GevCCP", std::vector<std::pair<std::string, int64_t>>{{"EnumEntry_GevCCP_OpenAccess", 0},
                                                               {"EnumEntry_GevCCP_ExclusiveAccess", 1},
                                                               {"EnumEntry_GevCCP_ControlAccess", 2}});
    TransportLayerDevice tl(&map);

    // ControlAccess must select the entry with raw 2.
    tl.GevCCP.SetValue(GevCCP_EnumEntry_GevCCP_ControlAccess);
    EXPECT_EQ(node.m_current, 2);
    node.m_current = 1;
    // Raw 1 must read back as ExclusiveAccess.
    EXPECT_EQ(tl.GevCCP.GetValue(), GevCCP_EnumEntry_GevCCP_ExclusiveAccess);
}

TEST(TransportLayerClasses, EnumerationValueTheNodeMapHasNoEntryForIsRefusedAndChangesNothing)
{
    // Devices offer a subset of the entries; the SDK's other values must not select anything.
    FakeNodeMap map;
    // Only two entries exist, with raw values 1 and 5. The node starts at raw 1, its first entry.
    FakeEnumeration& node = map.Add<FakeEnumeration>(
        "DeviceType", std::vector<std::pair<std::string, int64_t>>{{"GigEVision", 1}, {"USB3Vision", 5}});
    TransportLayerDevice tl(&map);

    // An SDK value with no entry in the node map has no entry to return.
    EXPECT_EQ(tl.DeviceType.GetEntry(DeviceType_CoaXPress), nullptr);
    const Ostrel::Exception e = ExpectOstrelException([&] { tl.DeviceType.SetValue(DeviceType_CoaXPress); });
    // The refused write is an invalid-argument error whose message names the symbolic name the map
    // lacks.
    EXPECT_EQ(e.GetError(), OSTREL_ERR_GENICAM_INVALID_ARGUMENT);
    EXPECT_NE(std::string(e.GetErrorMessage()).find("CoaXPress"), std::string::npos) << e.GetErrorMessage();
    // The refusal happens before anything is written, so the node keeps raw 1.
    EXPECT_EQ(node.m_current, 1);

    tl.DeviceType.SetValue(DeviceType_USB3Vision);
    EXPECT_EQ(node.m_current, 5);
    // Calling the member as a function reads the same typed value as GetValue.
    EXPECT_EQ(tl.DeviceType(), DeviceType_USB3Vision);
}

// -------------------------------------------------------------------------------------------
// On a real device description: the transport-layer device module of a CoaXPress frame
// grabber, loaded into the engine's node map, its registers served by a sparse port.

namespace
{
    /** Registers at any address: bytes written or put are read back, the rest read as 0. */
    class SparsePort : public IPort
    {
      public:
        EAccessMode GetAccessMode() const override { return RW; }
        // Bytes never written or put read as 0.
        void Read(void* pBuffer, int64_t Address, int64_t Length) override
        {
            auto* bytes = static_cast<uint8_t*>(pBuffer);
            for (int64_t i = 0; i < Length; ++i)
            {
                const auto found = m_bytes.find(Address + i);
                bytes[i] = found == m_bytes.end() ? 0 : found->second;
            }
        }
        // Each write records its address and length, then stores the bytes so later reads see
        // them.
        void Write(const void* pBuffer, int64_t Address, int64_t Length) override
        {
            m_writes.emplace_back(Address, Length);
            Put(Address, pBuffer, Length);
        }
        // Stores bytes without recording a write, so tests can seed registers.
        void Put(int64_t Address, const void* pData, int64_t Length)
        {
            const auto* bytes = static_cast<const uint8_t*>(pData);
            for (int64_t i = 0; i < Length; ++i)
                m_bytes[Address + i] = bytes[i];
        }
        void PutUInt32(int64_t Address, uint32_t Value)
        {
            // Stores the value least significant byte first; for example, 32 becomes the bytes 20
            // 00 00 00 in hex.
            const uint8_t little[4] = {uint8_t(Value), uint8_t(Value >> 8), uint8_t(Value >> 16), uint8_t(Value >> 24)};
            Put(Address, little, 4);
        }
        uint32_t GetUInt32(int64_t Address)
        {
            uint8_t little[4];
            Read(little, Address, 4);
            // little[3] is widened to uint32_t before the shift by 24. Otherwise it is promoted to
            // int, and a top byte of 0x80 or more would overflow.
            return little[0] | little[1] << 8 | little[2] << 16 | uint32_t(little[3]) << 24;
        }

        std::vector<std::pair<int64_t, int64_t>> m_writes;

      private:
        // Sparse, so registers at widely separated 64-bit addresses cost only the bytes actually
        // stored.
        std::map<int64_t, uint8_t> m_bytes;
    };

    // Addresses of the description's registers behind the features used here.
    constexpr int64_t kDeviceIDText = 0x300000000000;        // StringReg node_1
    constexpr int64_t kDeviceIDLength = 0x300000000080;      // IntReg node_2, its length
    constexpr int64_t kDeviceAccessStatus = 0x5300000000000; // IntReg node_7
    constexpr int64_t kDeviceReset = 0x3fb300000000000;      // IntReg node_330

    class CoaxlinkDevice : public ::testing::Test
    {
      protected:
        void SetUp() override
        {
            // The tests need the shared device description, so the setup goes no further without
            // it.
            SKIP_WITHOUT_SHARED_XML();
            m_map.LoadXMLFromFile((genapi_test::SharedXmlDir() + "/Euresys_Coaxlink_TLDevice.xml").c_str());
            // Connecting the sparse port under the name "DevicePort" sends the description's
            // register reads and writes to m_port.
            ASSERT_TRUE(m_map.Connect(&m_port, "DevicePort"));
        }

        NodeMap m_map;
        SparsePort m_port;
    };
} // namespace

TEST_F(CoaxlinkDevice, MembersOfFeaturesTheDescriptionHasReachItsNodes)
{
    const std::string id = "coaxlink-pc1633-0";
    // The ID text is put at its string register and 32 at the register the description takes the
    // string's length from. The bytes after the 17-character text read as 0.
    m_port.Put(kDeviceIDText, id.data(), static_cast<int64_t>(id.size()));
    m_port.PutUInt32(kDeviceIDLength, 32);
    TransportLayerDevice tl(&m_map);

    // The member and the node map's own node are one node.
    EXPECT_EQ(tl.DeviceID.GetNode(), m_map.GetNode("DeviceID"));
    // Reading through the member and reading the node map's node directly give the same text.
    EXPECT_EQ(tl.DeviceID.GetValue().str(), id);
    EXPECT_EQ(dynamic_cast<IString*>(m_map.GetNode("DeviceID"))->GetValue().str(), id);
    // The member reports the description's access mode for DeviceID, which is read-only.
    EXPECT_EQ(tl.DeviceID.GetAccessMode(), RO);

    EXPECT_EQ(tl.DeviceReset.GetAccessMode(), WO);
    // Executing the write-only reset command writes 1 to its register, which the sparse port then
    // reads back.
    tl.DeviceReset.Execute();
    EXPECT_EQ(m_port.GetUInt32(kDeviceReset), 1u);

    // A frame grabber's device module has no GigE Vision features.
    EXPECT_EQ(tl.GevDeviceIPAddress.GetAccessMode(), NI);
    // Features the description lacks leave their members unbound.
    EXPECT_EQ(tl.GevCCP.GetAccessMode(), NI);
    // DeviceSerialNumber is absent from this description, so reading it raises the access error
    // that names it.
    ExpectNotPresent("DeviceSerialNumber", [&] { tl.DeviceSerialNumber.GetValue(); });
}

TEST_F(CoaxlinkDevice, TypedEnumerationReadsTheDescriptionsEntries)
{
    // Each case puts a raw register value and expects the SDK value whose symbolic name the
    // description gives that raw value.
    TransportLayerDevice tl(&m_map);
    const struct
    {
        uint32_t raw;
        DeviceAccessStatusEnum value;
    } cases[] = {
        {0, DeviceAccessStatus_Unknown}, {1, DeviceAccessStatus_ReadWrite}, {3, DeviceAccessStatus_NoAccess},
        {4, DeviceAccessStatus_Busy},    {5, DeviceAccessStatus_OpenReadWrite},
    };
    for (const auto& c : cases)
    {
        // The register is rewritten for every case, and the typed read must follow the new value.
        m_port.PutUInt32(kDeviceAccessStatus, c.raw);
        EXPECT_EQ(tl.DeviceAccessStatus.GetValue(), c.value) << "raw " << c.raw;
    }
    // The description makes this feature read-only, and the member reports that.
    EXPECT_EQ(tl.DeviceAccessStatus.GetAccessMode(), RO);
}

TEST_F(CoaxlinkDevice, EntryWhoseSymbolicTheSdkDoesNotKnowIsReportedNotGuessed)
{
    // This description names its only DeviceType entry "CXP", not the standard "CoaXPress":
    // the typed read says so instead of returning some value, and the untyped reads still
    // work.
    TransportLayerDevice tl(&m_map);
    // The SDK value CoaXPress has no entry in this description, so no entry comes back.
    EXPECT_EQ(tl.DeviceType.GetEntry(DeviceType_CoaXPress), nullptr);
    // The typed read fails with a run-time error that names DeviceType, because the current
    // entry's symbolic name matches no SDK value.
    const Ostrel::Exception e = ExpectOstrelException([&] { tl.DeviceType.GetValue(); });
    EXPECT_EQ(e.GetError(), OSTREL_ERR_GENICAM_RUN_TIME);
    EXPECT_NE(std::string(e.GetErrorMessage()).find("DeviceType"), std::string::npos) << e.GetErrorMessage();
    // The untyped read still gives the raw value, 0.
    EXPECT_EQ(tl.DeviceType.GetIntValue(), 0);
    // The current entry is still reachable and reports its own symbolic name, "CXP".
    EXPECT_EQ(tl.DeviceType.GetCurrentEntry()->GetSymbolic().str(), "CXP");
}
