// ComCtrls
