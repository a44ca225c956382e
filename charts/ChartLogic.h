#pragma once
// The chart logic layers: each derives from the model class it extends and
// adds the behaviour that makes the plain chart data drawable. Series read
// their cells, groups gather their series into a category table and scale
// their axes, and a chart area refreshes when the cells it shows change.
// The factory of ChartFactory.h creates these in place of the model classes.

#include "charts/ChartData.h"

#include "foundation/ObjectEvent.h"
#include "model/Book.h"
#include "model/BookEvents.h"
#include "model/Cell.h"
#include "model/ChartArea.h"
#include "model/ChartEvents.h"
#include "model/ModelEventTypes.h"

namespace ChartLib {

// A data set given by reference text, read from the cells.
template <class T>
class CDataSetRef : public T {
public:
    using T::T;

    // Reads the cells again; see RebuildReferenceData.
    virtual void Rebuild() { RebuildReferenceData(*this); }
    // Forgets the parsed references and reads the text again.
    virtual void Reset()
    {
        ForgetReferences();
        if (!this->Reference().empty())
            Rebuild();
    }
    // The next rebuild parses the text again.
    virtual void ForgetReferences() { this->References().clear(); }

    void OnBound() override { Reset(); }
    void OnRebuild() override { Rebuild(); }
    void OnReferenceChanged() override { ForgetReferences(); }
};

template <class T>
class CSerie : public T {
public:
    using T::T;

    void BindCategories() override { BindAndAnnounce(this->Categories(), true); }
    void BindValues() override { BindAndAnnounce(this->Values(), false); }
    void Rebuild() override
    {
        if (this->Categories())
            this->Categories()->OnRebuild();
        if (this->Values())
            this->Values()->OnRebuild();
    }
    // Tells the group, which rebuilds and passes the news on.
    virtual void AnnounceChange()
    {
        this->FireEvent(Spreadsheet::Object_Event<Spreadsheet::Charts::Serie>(
            this, Spreadsheet::EventTypes::Chart_SerieChanged));
    }

private:
    void BindAndAnnounce(const Spreadsheet::SharedPtr<Spreadsheet::Charts::DataSet>& data, bool categories)
    {
        const bool fresh = data && data->GetSerie() != this;
        if (categories)
            T::BindCategories();
        else
            T::BindValues();
        if (fresh)
            AnnounceChange();
    }
};

template <class T>
class CChart : public T {
public:
    using T::T;

    void OnEventFired(const EventService::CEvent& event) override
    {
        T::OnEventFired(event);
        namespace Types = Spreadsheet::EventTypes;
        if (event.GetId() == Types::Series_SerieAdded) {
            this->Subscribe(static_cast<const Spreadsheet::Object_Event<Spreadsheet::Charts::Serie>&>(event).Sender());
        } else if (event.GetId() == Types::Chart_SerieChanged) {
            // While the book opens the first refresh builds every table.
            const Spreadsheet::Book* book = this->GetBook();
            if (book && book->IsOpened())
                this->Rebuild();
            this->FireEvent(event);
        }
    }
};

// Bar, line and scatter groups.
template <class T>
class CChart2D : public CChart<T> {
public:
    using CChart<T>::CChart;

    // The category table and the automatic axis ranges.
    virtual void OnRebuild() { RebuildGroupData(*this); }
    void RebuildData() override { OnRebuild(); }
};

// Pie groups: their series rebuild, nothing more.
template <class T>
class CChart1D : public CChart<T> {
public:
    using CChart<T>::CChart;
};

template <class T>
class CAxisVal : public T {
public:
    using T::T;
};

template <class T>
class CAxisCat : public T {
public:
    using T::T;
};

// A date axis counted in months or years starts on the first day of one
// and ends on the last day of one, so that it holds every date between.
template <class T>
class CAxisDate : public T {
public:
    using T::T;

    void SetMinimum(double value) override { T::SetMinimum(SnapDate(value, this->MajorUnitType(), this->Owner())); }
    void SetMaximum(double value) override
    {
        T::SetMaximum(SnapDate(value, this->MajorUnitType(), this->Owner(), true));
    }
};

// Refreshes when the book recalculates (the model's own handling) and when
// cells it shows change.
template <class T>
class CArea : public T {
public:
    using T::T;

    void OnEventFired(const EventService::CEvent& event) override
    {
        T::OnEventFired(event);
        namespace Types = Spreadsheet::EventTypes;
        if (event.GetId() == Types::Book_RangeChanged) {
            const auto& changed = static_cast<const Spreadsheet::Events::Book::RangeChanged&>(event);
            for (const Spreadsheet::ChangedRanges& entry : changed.Lists())
                OnRangesChanged(entry);
        } else if (event.GetId() == Types::Cell_ValueChanged) {
            if (const auto* cell = static_cast<const Spreadsheet::Object_Event<Spreadsheet::Cell>&>(event).Sender())
                OnCellChanged(cell->Address());
        }
    }

    // Rebuilds once when a series reads the cell.
    virtual void OnCellChanged(const _st_address& address)
    {
        if (RebuildsOnCellChanges(*this) && PlotRefersTo(*this, _st_ref(address)))
            this->Rebuild();
    }
    // Rebuilds once for each range of the sheet's batch that a series reads.
    virtual void OnRangesChanged(const Spreadsheet::ChangedRanges& entry)
    {
        for (const _st_range& range : entry.ranges)
            if (range.IsValid() && RebuildsOnCellChanges(*this) && PlotRefersTo(*this, _st_ref(entry.sheet, range)))
                this->Rebuild();
    }
};

} // namespace ChartLib
