// Classes
