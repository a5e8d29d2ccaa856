// Selectors, invalidators, locks, polling, node callbacks (inside and outside the node map's
// lock), feature bags and concurrent use of one node map.

#include <atomic>
#include <future>
#include <mutex>
#include <sstream>
#include <thread>

#include "genapi/nodemap/NodeMapImpl.h"
#include "test_genapi_support.h"

using namespace genapi_test;

namespace
{
    // Each test starts from selectors_callbacks.xml connected to a fresh in-memory port through
    // NodeMapFixture::Load, then seeds that memory before any node is read.
    class Selectors : public NodeMapFixture
    {
      protected:
        void SetUp() override
        {
            Load("selectors_callbacks.xml");
            // Three little-endian 32-bit words at 0x00, 0x04 and 0x08 hold 10, 20 and 30: the
            // values Gain reads under All, Red and Blue. Poke also invalidates every node, so no
            // stale cached value survives.
            Poke(0x00, {10, 0, 0, 0, 20, 0, 0, 0, 30, 0, 0, 0});
            // Seeds two more little-endian words, 7 at 0x20 and 8 at 0x24, for nodes the later
            // tests read.
            Poke(0x20, {7, 0, 0, 0, 8, 0, 0, 0});
        }

        // True when another thread finds the node map's lock taken.
        bool LockHeldElsewhere()
        {
            // The probe runs on a second thread because the node map's mutex is recursive, so
            // try_lock from the calling thread would succeed even while that thread holds it.
            // get() waits for the answer, and a successful try_lock is undone at once so the probe
            // changes nothing.
            auto* impl = static_cast<detail::NodeMapImpl*>(nodeMap.GetNodeMapHandle());
            return std::async(std::launch::async, [impl] {
                if (!impl->Mutex().try_lock())
                    return true;
                impl->Mutex().unlock();
                return false;
            }).get();
        }
    };

    // Switching GainSelector changes which word Gain reads: All, Red and Blue map to the 10, 20
    // and 30 seeded in SetUp.
    TEST_F(Selectors, SelectorPicksTheRegisterAndListsItsFeatures)
    {
        CEnumerationPtr selector(nodeMap.GetNode("GainSelector"));
        CIntegerPtr gain(nodeMap.GetNode("Gain"));
        const std::pair<const char*, int64_t> cases[] = {{"All", 10}, {"Red", 20}, {"Blue", 30}};
        for (const auto& c : cases)
        {
            selector->FromString(c.first);
            EXPECT_EQ(gain->GetValue(), c.second) << c.first;
        }
        EXPECT_TRUE(selector->IsSelector());
        EXPECT_FALSE(gain->IsSelector());
        // The selector relation is checked from both ends: the selector lists Gain as its one
        // selected feature, and Gain lists GainSelector as its one selecting feature.
        FeatureList_t selected, selecting;
        selector->GetSelectedFeatures(selected);
        ASSERT_EQ(selected.size(), 1u);
        EXPECT_EQ(selected[0]->GetNode()->GetName(), "Gain");
        gain->GetSelectingFeatures(selecting);
        ASSERT_EQ(selecting.size(), 1u);
        EXPECT_EQ(selecting[0]->GetNode()->GetName(), "GainSelector");
    }

    // The selector is left at Red on purpose, so the walk must still start at All and Restore must
    // bring back Red rather than the last entry visited.
    TEST_F(Selectors, SelectorSetVisitsEveryCombinationAndRestores)
    {
        CEnumerationPtr selector(nodeMap.GetNode("GainSelector"));
        selector->FromString("Red");
        CSelectorSet set(nodeMap.GetNode("Gain"));
        EXPECT_FALSE(set.IsEmpty());
        std::vector<std::string> seen;
        // SetFirst moves to the first combination and SetNext to the following one; each returns
        // false once nothing is left, which ends the loop.
        for (bool more = set.SetFirst(); more; more = set.SetNext())
            seen.push_back(set.ToString().str());
        EXPECT_EQ(seen, (std::vector<std::string>{"GainSelector=All", "GainSelector=Red", "GainSelector=Blue"}));
        set.Restore();
        EXPECT_EQ(selector->ToString(), "Red");
        // Exposure has no selecting feature, so its selector set has nothing to walk.
        EXPECT_TRUE(CSelectorSet(nodeMap.GetNode("Exposure")).IsEmpty());
    }

    TEST_F(Selectors, InvalidatorAndLockAndPolling)
    {
        CIntegerPtr status(nodeMap.GetNode("StatusReg"));
        Poke(0x44, {5, 0, 0, 0});
        EXPECT_EQ(status->GetValue(), 5);
        const uint8_t six[] = {6, 0, 0, 0};
        // A direct port write skips the node map, so nothing is invalidated. Poke, by contrast,
        // calls InvalidateNodes.
        port->Write(six, 0x44, 4);
        EXPECT_EQ(status->GetValue(), 5) << "cached until something invalidates it";
        // ControlReg is StatusReg's pInvalidator, so writing any value to it drops StatusReg's
        // cached 5 and the next read fetches 6.
        CIntegerPtr(nodeMap.GetNode("ControlReg"))->SetValue(1);
        EXPECT_EQ(status->GetValue(), 6) << "writing its pInvalidator refreshes it";

        // While AcquisitionActive is 1, Width becomes RO and a write to it throws. Setting it back
        // to 0 restores RW.
        CIntegerPtr active(nodeMap.GetNode("AcquisitionActive"));
        EXPECT_EQ(nodeMap.GetNode("Width")->GetAccessMode(), RW);
        active->SetValue(1);
        EXPECT_EQ(nodeMap.GetNode("Width")->GetAccessMode(), RO);
        EXPECT_THROW(CIntegerPtr(nodeMap.GetNode("Width"))->SetValue(3), Ostrel::Exception);
        active->SetValue(0);
        EXPECT_EQ(nodeMap.GetNode("Width")->GetAccessMode(), RW);
        NodeList_t lockNodes;
        nodeMap.GetNode("Width")->GetLockNodes(lockNodes);
        ASSERT_EQ(lockNodes.size(), 1u);
        EXPECT_EQ(lockNodes[0]->GetName(), "AcquisitionActive");

        CIntegerPtr temperature(nodeMap.GetNode("Temperature"));
        // The polling time is 100 and each Poll call adds 60. After the first call 60 < 100, so
        // nothing happens. After the second, 120 >= 100, so the node is refreshed and its callback
        // fires once.
        EXPECT_EQ(temperature->GetPollingTime(), 100);
        Poke(0x50, {40, 0, 0, 0});
        EXPECT_EQ(temperature->GetValue(), 40);
        const uint8_t hot[] = {41, 0, 0, 0};
        // As with StatusReg, this direct write stays invisible until something refreshes the node;
        // here polling does.
        port->Write(hot, 0x50, 4);
        int polled = 0;
        auto onPoll = [&](INode*) { ++polled; };
        Register(nodeMap.GetNode("Temperature"), onPoll);
        nodeMap.Poll(60);
        EXPECT_EQ(polled, 0);
        EXPECT_EQ(temperature->GetValue(), 40) << "cached until its polling time has passed";
        nodeMap.Poll(60);
        EXPECT_EQ(polled, 1) << "the polling time has passed";
        EXPECT_EQ(temperature->GetValue(), 41);
    }

    TEST_F(Selectors, CallbacksRunInsideAndOutsideTheLock)
    {
        // Each callback records how often it ran, which node it was given and, for the two on
        // Exposure, whether the lock was held at that moment.
        struct Seen
        {
            int calls = 0;
            bool lockHeld = false;
            std::string node;
        };
        Seen inside, outside, dependent;
        auto onInside = [&](INode* n) {
            ++inside.calls;
            inside.node = n->GetName().str();
            inside.lockHeld = LockHeldElsewhere();
        };
        auto onOutside = [&](INode*) {
            ++outside.calls;
            outside.lockHeld = LockHeldElsewhere();
        };
        auto onDependent = [&](INode* n) {
            ++dependent.calls;
            dependent.node = n->GetName().str();
        };
        INode* exposure = nodeMap.GetNode("Exposure");
        const CallbackHandleType h1 = Register(exposure, onInside);
        // Without a third argument a callback runs inside the lock, as the check at 147 shows.
        // cbPostOutsideLock defers it until the lock is released.
        const CallbackHandleType h2 = Register(exposure, onOutside, cbPostOutsideLock);
        // ExposureDisplay depends on Exposure and reads ten times its value: 123 gives 1230.
        Register(nodeMap.GetNode("ExposureDisplay"), onDependent);

        CIntegerPtr(exposure)->SetValue(123);
        EXPECT_EQ(inside.calls, 1);
        EXPECT_EQ(inside.node, "Exposure");
        EXPECT_TRUE(inside.lockHeld) << "cbPostInsideLock runs while the node map is locked";
        EXPECT_EQ(outside.calls, 1);
        EXPECT_FALSE(outside.lockHeld) << "cbPostOutsideLock runs after the lock is released";
        EXPECT_EQ(dependent.calls, 1) << "a node depending on the written one is notified";
        EXPECT_EQ(dependent.node, "ExposureDisplay");
        EXPECT_EQ(CIntegerPtr(nodeMap.GetNode("ExposureDisplay"))->GetValue(), 1230);

        // Invalidation alone, with no write, fires both callbacks on Exposure again.
        exposure->InvalidateNode();
        EXPECT_EQ(inside.calls, 2) << "invalidating a node notifies too";
        EXPECT_EQ(outside.calls, 2);

        // DeregisterCallback on the node reports a second removal by returning false, while the
        // fixture's Deregister throws.
        EXPECT_TRUE(exposure->DeregisterCallback(h1));
        EXPECT_FALSE(exposure->DeregisterCallback(h1));
        Deregister(h2);
        EXPECT_THROW(Deregister(h2), Ostrel::Exception) << "a handle is removed once";
        // Registering on a null node is refused with an exception.
        EXPECT_THROW(Register(static_cast<INode*>(nullptr), onInside), Ostrel::Exception);
        // With both handles gone, this write leaves both counts at 2.
        CIntegerPtr(exposure)->SetValue(5);
        EXPECT_EQ(inside.calls, 2);
        EXPECT_EQ(outside.calls, 2);
    }

    TEST_F(Selectors, CallbackMayUseTheNodeMapAndItsErrorsReachTheWriter)
    {
        CIntegerPtr exposure(nodeMap.GetNode("Exposure"));
        int64_t readInside = -1;
        // The callback runs on the writing thread while it holds the lock. Because the mutex is
        // recursive, the read re-enters it: writing 4 reads back 40.
        auto reads = [&](INode*) { readInside = CIntegerPtr(nodeMap.GetNode("ExposureDisplay"))->GetValue(); };
        Register(nodeMap.GetNode("Exposure"), reads);
        exposure->SetValue(4);
        EXPECT_EQ(readInside, 40) << "the recursive lock lets a callback read nodes";

        // An exception thrown by a callback propagates out of SetValue, but only after the value
        // was stored.
        auto fails = [](INode*) { throw std::runtime_error("callback failed"); };
        const CallbackHandleType failing = Register(nodeMap.GetNode("Exposure"), fails);
        EXPECT_THROW(exposure->SetValue(6), std::runtime_error);
        EXPECT_EQ(exposure->GetValue(), 6) << "the write itself happened";
        Deregister(failing);
        // After the failed write, a later write still completes, and the probe confirms the
        // exception did not leave the mutex held.
        exposure->SetValue(7, true); // the node map is not left locked
        EXPECT_FALSE(LockHeldElsewhere());
    }

    TEST_F(Selectors, FeatureBagRoundTripWalksSelectors)
    {
        CEnumerationPtr selector(nodeMap.GetNode("GainSelector"));
        CIntegerPtr gain(nodeMap.GetNode("Gain"));
        // The values differ from those in memory, and Blue is selected, so StoreToBag must walk
        // every selector entry and then restore Blue.
        CIntegerPtr(nodeMap.GetNode("Exposure"))->SetValue(300);
        CIntegerPtr(nodeMap.GetNode("Width"))->SetValue(640);
        selector->FromString("Blue");

        CFeatureBag bag;
        gcstring info("test settings");
        bag.SetInfo(info);
        // StoreToBag returns how many entries it stored. Gain is stored once per selector entry,
        // which is why the Red value 20 appears as "Gain<tab>20".
        const int64_t stored = bag.StoreToBag(nodeMap._Ptr);
        EXPECT_GT(stored, 0);
        EXPECT_EQ(selector->ToString(), "Blue") << "storing restores the selectors";
        std::ostringstream text;
        text << bag;
        const std::string saved = text.str();
        EXPECT_NE(saved.find("Gain\t20"), std::string::npos) << saved;
        EXPECT_NE(saved.find("TimerDuration\t8"), std::string::npos) << saved;
        // Secret and StatusReg are left out: only streamable features are stored.
        EXPECT_EQ(saved.find("Secret"), std::string::npos) << "only streamable features are stored";
        EXPECT_EQ(saved.find("StatusReg"), std::string::npos);

        // Change everything, then load the text back.
        for (const char* s : {"All", "Red", "Blue"})
        {
            // Gain is overwritten with 999 under every entry, so only the load can bring back 10,
            // 20 and 30.
            selector->FromString(s);
            gain->SetValue(999);
        }
        CIntegerPtr(nodeMap.GetNode("Exposure"))->SetValue(1);
        selector->FromString("All");
        CFeatureBag loaded;
        std::istringstream in(saved);
        in >> loaded;
        // Parsing the saved text yields a bag equal to the one that produced it.
        EXPECT_TRUE(loaded == bag);
        gcstring_vector errors;
        // Loading returns true when every entry applied. On failure, the first collected error
        // message is printed.
        EXPECT_TRUE(loaded.LoadFromBag(nodeMap._Ptr, true, &errors)) << (errors.size() ? errors[0].c_str() : "");
        EXPECT_EQ(CIntegerPtr(nodeMap.GetNode("Exposure"))->GetValue(), 300);
        EXPECT_EQ(selector->ToString(), "Blue");
        const std::pair<const char*, int64_t> expected[] = {{"All", 10}, {"Red", 20}, {"Blue", 30}};
        for (const auto& e : expected)
        {
            selector->FromString(e.first);
            EXPECT_EQ(gain->GetValue(), e.second) << e.first;
        }

        // A bag naming a feature the node map lacks reports it and goes on.
        CFeatureBag partial;
        // One unknown name and one valid entry: the load reports false with exactly one error
        // naming the unknown feature, yet it still applies Exposure = 77.
        partial.AddEntry("NoSuchFeature", "1");
        partial.AddEntry("Exposure", "77");
        errors.clear();
        EXPECT_FALSE(partial.LoadFromBag(nodeMap._Ptr, true, &errors));
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].str().find("NoSuchFeature"), std::string::npos);
        EXPECT_EQ(CIntegerPtr(nodeMap.GetNode("Exposure"))->GetValue(), 77);
        // With a limit of 2, StoreToBag stops after two entries and returns 2.
        EXPECT_EQ(bag.StoreToBag(nodeMap._Ptr, 2), 2) << "the entry limit is honoured";
    }

    // Threads 0 and 2 write Exposure, and threads 1 and 3 read ExposureDisplay. Since
    // ExposureDisplay is always Exposure times ten, any read that is not a multiple of 10 shows an
    // inconsistent value and sets bad.
    TEST_F(Selectors, ConcurrentReadersAndWritersStayConsistent)
    {
        CIntegerPtr exposure(nodeMap.GetNode("Exposure"));
        CIntegerPtr display(nodeMap.GetNode("ExposureDisplay"));
        std::atomic<bool> bad{false};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&, t] {
                for (int i = 0; i < 2000; ++i)
                {
                    if (t % 2 == 0)
                        exposure->SetValue(i);
                    else if (display->GetValue() % 10 != 0)
                        bad = true;
                }
            });
        for (auto& th : threads)
            th.join();
        EXPECT_FALSE(bad);
        // Once all threads are joined, ExposureDisplay must match the final Exposure times ten.
        EXPECT_EQ(display->GetValue(), exposure->GetValue() * 10);
    }

    TEST_F(Selectors, CallbacksComeAndGoWhileOtherThreadsWrite)
    {
        CIntegerPtr exposure(nodeMap.GetNode("Exposure"));
        // The counter is atomic because callbacks run on the writer threads while this thread
        // reads it.
        std::atomic<int> calls{0};
        std::atomic<bool> stop{false};
        auto count = [&](INode*) { ++calls; };
        std::vector<std::thread> writers;
        for (int t = 0; t < 2; ++t)
            writers.emplace_back([&] {
                // The writers keep writing until stop is set, so registrations and removals
                // overlap live writes.
                for (int i = 0; !stop; ++i)
                    exposure->SetValue(i % 100);
            });
        for (int i = 0; i < 500; ++i)
        {
            // In each of 500 rounds, one callback sits inside the lock on the dependent node and
            // one outside it on the written node. The yield gives the writers a chance to fire
            // them before removal.
            const CallbackHandleType inside = Register(nodeMap.GetNode("ExposureDisplay"), count);
            const CallbackHandleType outside = Register(nodeMap.GetNode("Exposure"), count, cbPostOutsideLock);
            std::this_thread::yield();
            Deregister(inside);
            Deregister(outside);
        }
        stop = true;
        for (auto& th : writers)
            th.join();
        // The writers are joined and every handle is removed, so a further write must not change
        // the count.
        const int afterAll = calls;
        exposure->SetValue(1);
        EXPECT_EQ(calls, afterAll) << "no callback runs once every registration is gone";
    }
} // namespace
