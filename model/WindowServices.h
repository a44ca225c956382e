#pragma once
// What a window needs of its book. The book implements it.

namespace EventService {
class CEvent;
class CSender;
} // namespace EventService

namespace Spreadsheet {

class Book;
class Sheets;
class ViewFactory;
class Window;
class Windows;

class WindowServices {
public:
    virtual ~WindowServices() = default;

    virtual Book* AsBook() = 0;
    virtual Sheets& GetSheets() = 0;
    virtual Windows& GetWindows() = 0;
    virtual ViewFactory& GetViewFactory() = 0;
    // The senders a window listens to: the book's and its sheet collection's.
    virtual const EventService::CSender* BookSender() const = 0;
    virtual const EventService::CSender* SheetsSender() const = 0;
    // The book's announcement that it is about to be saved.
    virtual bool IsBeforeSaveEvent(const EventService::CEvent& event) const = 0;

    // Tells the old active window it is left and the new one it is active.
    virtual void SetActiveWindow(Window* window) = 0;
    // Makes the book the application's active book.
    virtual void Activate() = 0;
    // True cancels closing (the book's before-close handlers).
    virtual bool OnBeforeClose() = 0;
    // False cancels closing (the user chose Cancel at the save question).
    virtual bool AskSave() = 0;
    // Takes the window out of the book; the last one closes the book.
    virtual void RemoveWindow(Window* window) = 0;
};

} // namespace Spreadsheet
