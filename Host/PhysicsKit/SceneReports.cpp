/*
 * Turns Bullet's contact manifolds into touch events and hands them to the scene's event callback.
 * After a step the touching pairs are gathered, sorted by key and merged with the list of the
 * previous step, which queues found, persisting and lost events. Removing a shape queues its lost
 * events at once and takes its pairs out of that list. Delivery empties the queues, calls the
 * callback, and only then frees the removed shapes and actors, because the reports point to them.
 */
#include <algorithm>

#include "Host/PhysicsKit/SceneInternal.h"

// Reports come from diffing the pairs that touch after a step against those
// that touched after the step before. A contact pair touches while a point of
// its manifolds lies within the sum of the two contact offsets; a trigger pair
// overlaps while a point has separation 0 or less.
namespace physkit
{
namespace
{
bool TouchKeyLess(const TouchRecord& a, const TouchRecord& b)
{
    return a.key < b.key;
}

// Both shapes must still have their actor when this is called, as the header takes its address.
// The points are copied into the scene's shared list, since the gathered ones last only until the
// next gathering.
void AddContactReport(SceneImpl& scene, const TouchRecord& record, uint16_t events, uint16_t flags, uint16_t headerFlags,
                      const SceneImpl::GatheredPoint* points, uint32_t pointCount)
{
    ContactReport report;
    report.header.actors[0] = &record.shapes[0]->m_Actor->m_Self;
    report.header.actors[1] = &record.shapes[1]->m_Actor->m_Self;
    report.header.flags = headerFlags;
    report.pair.shapes[0] = record.shapes[0];
    report.pair.shapes[1] = record.shapes[1];
    report.pair.events = events;
    report.pair.flags = flags;
    // Kept as an index and not as a pointer: the list may move in memory while later reports add
    // to it. Delivery turns it into a pointer.
    report.pointStart = uint32_t(scene.m_ReportPoints.size());
    if ((record.pairFlags & kPairNotifyContactPoints) != 0)
    {
        for (uint32_t i = 0; i < pointCount; ++i)
            scene.m_ReportPoints.push_back(points[i].point);
        report.pair.contactCount = pointCount;
        if (pointCount > 0)
            report.pair.flags |= kContactPairHasImpulses;
    }
    scene.m_ContactReports.push_back(report);
}

// Expects a pair with at least one trigger. When both shapes are triggers, the one with the lower
// id takes the trigger's role.
ShapeImpl* TriggerShapeOf(const TouchRecord& record)
{
    return record.shapes[0]->IsTrigger() ? record.shapes[0] : record.shapes[1];
}

void AddTriggerReport(SceneImpl& scene, const TouchRecord& record, uint32_t status, uint8_t flags)
{
    ShapeImpl* trigger = TriggerShapeOf(record);
    ShapeImpl* other = trigger == record.shapes[0] ? record.shapes[1] : record.shapes[0];
    TriggerPair pair;
    pair.triggerShape = trigger;
    pair.triggerActor = &trigger->m_Actor->m_Self;
    pair.otherShape = other;
    pair.otherActor = &other->m_Actor->m_Self;
    pair.status = status;
    pair.flags = flags;
    scene.m_TriggerReports.push_back(pair);
}

// Reports one pair's events for this step (lost from `previous`, found or
// persisting from `current`).
void ReportPairEvents(SceneImpl& scene, const TouchRecord* previous, const TouchRecord* current, const SceneImpl::GatheredPoint* points)
{
    // The current record wins when there is one, so the newest pair flags decide; a lost pair is
    // judged by the flags it last touched with.
    const TouchRecord& record = current != nullptr ? *current : *previous;
    const uint32_t flags = record.pairFlags;
    if (record.trigger)
    {
        if (previous == nullptr && (flags & kPairNotifyTouchFound) != 0)
            AddTriggerReport(scene, record, kEventTouchFound, 0);
        else if (current == nullptr && (flags & kPairNotifyTouchLost) != 0)
            AddTriggerReport(scene, record, kEventTouchLost, 0);
        // A trigger pair that goes on overlapping reports nothing, whatever its flags.
        return;
    }
    uint16_t events = 0;
    if (previous == nullptr && (flags & kPairNotifyTouchFound) != 0)
        events |= kEventTouchFound;
    if (previous != nullptr && current != nullptr && (flags & kPairNotifyTouchPersists) != 0)
        events |= kEventTouchPersists;
    if (current == nullptr && (flags & kPairNotifyTouchLost) != 0)
        events |= kEventTouchLost;
    if (events == 0)
        return;
    // A lost pair has no points in this step, so its report goes out with none.
    const uint32_t count = current != nullptr ? current->pointCount : 0;
    AddContactReport(scene, record, events, 0, 0, current != nullptr ? points + current->pointStart : nullptr, count);
}
} // namespace

void SceneImpl::GatherReports()
{
    KitVector<TouchRecord>& current = m_Current;
    KitHashMap<uint64_t, uint32_t>& index = m_CurrentIndex;
    current.clear();
    index.clear();
    m_GatheredPoints.clear();
    for (int i = 0; i < m_Dispatcher->getNumManifolds(); ++i)
    {
        const btPersistentManifold* manifold = m_Dispatcher->getManifoldByIndexInternal(i);
        const btCollisionObject* object0 = manifold->getBody0();
        const btCollisionObject* object1 = manifold->getBody1();
        ShapeImpl* fixed0 = ShapeOfObject(object0);
        ShapeImpl* fixed1 = ShapeOfObject(object1);
        // A manifold's points mostly belong to one shape pair: look it up once.
        const ShapeImpl* lastA = nullptr;
        const ShapeImpl* lastB = nullptr;
        const PairDecision* decision = nullptr;
        for (int p = 0; p < manifold->getNumContacts(); ++p)
        {
            const btManifoldPoint& point = manifold->getContactPoint(p);
            // A single-shape object gives the same shape for all its points; for a compound, the
            // point's index picks the child.
            ShapeImpl* a = fixed0 != nullptr ? fixed0 : ShapeOfPart(object0, point.m_index0);
            ShapeImpl* b = fixed1 != nullptr ? fixed1 : ShapeOfPart(object1, point.m_index1);
            if (a == nullptr || b == nullptr || a->m_Actor == nullptr || b->m_Actor == nullptr)
                continue;
            if (a != lastA || b != lastB)
            {
                decision = FindDecision(*a, *b);
                lastA = a;
                lastB = b;
            }
            // A pair without a decision, or one the filter keeps apart, gets no record, so it ends
            // as lost if it touched before.
            if (decision == nullptr || !decision->Collides())
                continue;
            const uint64_t key = ShapePairKey(a->m_Id, b->m_Id);
            // Points of one pair can come from several manifolds; the map leads them all to one
            // record. The index stored is the place the new record takes in the push below.
            auto [slot, inserted] = index.try_emplace(key, uint32_t(current.size()));
            if (inserted)
            {
                TouchRecord record;
                record.key = key;
                record.shapes[0] = a->m_Id < b->m_Id ? a : b;
                record.shapes[1] = a->m_Id < b->m_Id ? b : a;
                record.pairFlags = decision->pairFlags;
                record.trigger = a->IsTrigger() || b->IsTrigger();
                current.push_back(record);
            }
            TouchRecord& record = current[slot->second];
            const float separation = point.getDistance();
            if (record.trigger)
            {
                // One overlapping point is enough, and later points with a gap do not undo it.
                record.touching = record.touching || separation <= 0.0f;
                continue;
            }
            // With contact offsets of 0.02 each, a point at a separation of 0.03 counts as
            // touching and one at 0.05 does not.
            if (separation > a->m_ContactOffset + b->m_ContactOffset)
                continue;
            record.touching = true;
            if ((decision->pairFlags & kPairNotifyContactPoints) == 0)
                continue;
            // Bullet's normal points from body 1 to body 0; reports point
            // from the pair's second shape to its first.
            const btVector3 normal = record.shapes[0] == a ? point.m_normalWorldOnB : -point.m_normalWorldOnB;
            GatheredPoint gathered;
            gathered.key = key;
            gathered.point.position = FromBt((point.getPositionWorldOnA() + point.getPositionWorldOnB()) * 0.5f);
            gathered.point.separation = separation;
            gathered.point.normal = FromBt(normal);
            gathered.point.impulse = FromBt(normal * point.m_appliedImpulse);
            m_GatheredPoints.push_back(gathered);
        }
    }
    // From here on the positions in the index map no longer match the list; the map is not read
    // again before the next gathering clears it.
    current.erase(std::remove_if(current.begin(), current.end(), [](const TouchRecord& r) { return !r.touching; }), current.end());
    std::sort(current.begin(), current.end(), TouchKeyLess);
    // A stable sort keeps the points of one pair in the order the manifolds gave them.
    std::stable_sort(m_GatheredPoints.begin(), m_GatheredPoints.end(),
                     [](const GatheredPoint& a, const GatheredPoint& b) { return a.key < b.key; });
    // Both lists are sorted by key, so one pass finds each pair's range of points. Records 5 and 9
    // with points keyed 5, 5, 9 get start 0 with count 2, and start 2 with count 1.
    size_t cursor = 0;
    for (TouchRecord& record : current)
    {
        while (cursor < m_GatheredPoints.size() && m_GatheredPoints[cursor].key < record.key)
            ++cursor;
        record.pointStart = uint32_t(cursor);
        while (cursor < m_GatheredPoints.size() && m_GatheredPoints[cursor].key == record.key)
            ++cursor;
        record.pointCount = uint32_t(cursor - record.pointStart);
    }

    // Walks both sorted lists together. If 3 and 7 touched before and 7 and 9 touch now, then 3 is
    // lost, 7 persists and 9 is found.
    size_t i = 0, j = 0;
    while (i < m_Touching.size() || j < current.size())
    {
        if (j == current.size() || (i < m_Touching.size() && m_Touching[i].key < current[j].key))
            ReportPairEvents(*this, &m_Touching[i++], nullptr, m_GatheredPoints.data());
        else if (i == m_Touching.size() || current[j].key < m_Touching[i].key)
            ReportPairEvents(*this, nullptr, &current[j++], m_GatheredPoints.data());
        else
            ReportPairEvents(*this, &m_Touching[i++], &current[j++], m_GatheredPoints.data());
    }
    // The new list becomes the one to compare with after the next step, and the old one stays
    // behind as scratch with its capacity.
    m_Touching.swap(current);
}

// Must run while the shape still has its actor, which the reports name. Taking the pairs out of
// the list keeps the next gathering from reporting them lost again or following a pointer to a
// freed shape.
void SceneImpl::ReportRemovedPairs(const ShapeImpl& shape, bool actorRemoved)
{
    for (size_t i = 0; i < m_Touching.size();)
    {
        const TouchRecord& record = m_Touching[i];
        // The side tells which of the two removal flags applies, as the reports list the shapes in
        // the record's order.
        const int side = record.shapes[0] == &shape ? 0 : (record.shapes[1] == &shape ? 1 : -1);
        if (side < 0)
        {
            ++i;
            continue;
        }
        if ((record.pairFlags & kPairNotifyTouchLost) != 0)
        {
            if (record.trigger)
                AddTriggerReport(*this, record, kEventTouchLost,
                                 TriggerShapeOf(record) == &shape ? kTriggerPairRemovedTrigger : kTriggerPairRemovedOther);
            else
            {
                const uint16_t flags = side == 0 ? kContactPairRemovedShape0 : kContactPairRemovedShape1;
                const uint16_t headerFlags = actorRemoved ? (side == 0 ? kPairHeaderRemovedActor0 : kPairHeaderRemovedActor1) : 0;
                AddContactReport(*this, record, kEventTouchLost, flags, headerFlags, nullptr, 0);
            }
        }
        // The next record moves into this place, so the index does not advance.
        m_Touching.erase(m_Touching.begin() + long(i));
    }
}

void SceneImpl::DeliverReports()
{
    KitVector<ContactReport> contacts;
    KitVector<ContactPairPoint> points;
    KitVector<TriggerPair> triggers;
    KitVector<ShapeImpl*> deadShapes;
    KitVector<Actor*> deadActors;
    KitVector<ConstraintInfo> broken;
    // The queues are swapped into locals before any callback runs, so whatever a callback adds to
    // them waits for the next delivery and cannot disturb these loops.
    broken.swap(m_BrokenJoints);
    contacts.swap(m_ContactReports);
    points.swap(m_ReportPoints);
    triggers.swap(m_TriggerReports);
    deadShapes.swap(m_DeadShapes);
    deadActors.swap(m_DeadActors);
    m_RemovedActors.clear();
    // Without a callback the reports are dropped, but the dead shapes and actors below are still
    // freed.
    if (m_EventCallback != nullptr)
    {
        if (!broken.empty())
            m_EventCallback->OnConstraintBreak(broken.data(), uint32_t(broken.size()));
        for (ContactReport& report : contacts)
        {
            // The point list no longer grows at this stage, so a pointer into it holds for the
            // length of the call.
            report.pair.points = report.pair.contactCount > 0 ? &points[report.pointStart] : nullptr;
            m_EventCallback->OnContact(report.header, &report.pair, 1);
        }
        if (!triggers.empty())
            m_EventCallback->OnTrigger(triggers.data(), uint32_t(triggers.size()));
    }
    // Freed after the callbacks, as the reports just delivered may name these shapes and actors. A
    // receiver must not keep the pointers beyond its call.
    for (ShapeImpl* shape : deadShapes)
        KitDelete(shape);
    for (Actor* actor : deadActors)
        DestroyActor(actor);
}
} // namespace physkit
