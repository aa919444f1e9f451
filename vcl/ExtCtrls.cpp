// ExtCtrls
